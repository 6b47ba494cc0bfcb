// Does nothing and returns 0, without including any JUCE header.
int main() {}
