#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>

// tintora --contrast FG BG: WCAG 2.2's contrast ratio of a pair of colours
// and its five verdicts; tintora --readable BG: the JUCE colours that pass on
// a background. Exit codes as CommandLine's.
namespace ContrastCommand
{
    // True when the arguments ask for one of the two
    bool wanted (const juce::StringArray& arguments);

    int run (const juce::StringArray& arguments, std::istream& in, std::ostream& out, std::ostream& err);

    // Its part of tintora --help
    extern const char* const usage;

    // What stands between the two colours of a line of standard input: no
    // colour text holds it
    constexpr char separator = '|';
}
