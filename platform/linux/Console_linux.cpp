#include "platform/Platform.h"
#include "colour/SafeText.h"

#include <cstring>

juce::StringArray Platform::commandLineArguments (int argc, const char** argv)
{
    // The bytes as the shell gave them; they need not be UTF-8
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (SafeText::fromBytes (argv[i], std::strlen (argv[i])));

    return arguments;
}

// A program started from a terminal has it on its standard streams already
void Platform::useParentConsole() {}

// Bytes are bytes here
void Platform::useBinaryStandardStreams() {}
