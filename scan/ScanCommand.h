#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>

// tintora --scan PATH…: every colour literal in C and C++ source, named, with
// the diagnostics of ScanReport's rules, in text, JSON or SARIF.
namespace ScanCommand
{
    // What the exit code says
    enum ExitCode
    {
        clean = 0,              // nothing at warning level
        warningsFound = 1,
        usageOrReadError = 2,   // a mistake in the arguments, or a path that could not be read
        outputError = 3
    };

    // The options after --scan (and --scan itself, wherever it stands)
    int run (const juce::StringArray& arguments, std::istream& in, std::ostream& out, std::ostream& err);

    // Its part of tintora --help
    extern const char* const usage;
}
