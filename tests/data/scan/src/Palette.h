namespace palette
{
    inline const juce::Colour ink (0xff1e90ff);
    inline const juce::Colour inkAgain (0xff1f91ff);
    inline const juce::Colour paper = juce::Colours::white;
}