#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>

// Tintora from a terminal, a script or an editor: the nearest JUCE colours to
// colours given as arguments or as lines of standard input, and the chart as
// a list, in text or JSON. It opens no window and needs no display.
namespace CommandLine
{
    // What the exit code says
    enum ExitCode
    {
        success = 0,
        someLinesNotColours = 1,    // a line of standard input was not a colour
        usageError = 2,             // a mistake in the arguments
        outputError = 3             // the answers could not be written: the run stops at the first
    };

    // A line of standard input longer than this is not a colour (nor a pair
    // of them): the rest of it is skipped unread, so a huge line costs no memory
    constexpr size_t maxLineBytes = 4096;

    // True when the arguments ask for the command line rather than the window:
    // any option does. Other arguments (a file name, a link, as a desktop may
    // pass) mean nothing to Tintora, and the window opens as ever.
    bool wanted (const juce::StringArray& arguments);

    // Does what the arguments ask: answers on `out`, says what went wrong on
    // `err`, reads colours from `in` for `--nearest -`. Returns the exit code.
    int run (const juce::StringArray& arguments, std::istream& in, std::ostream& out, std::ostream& err);
}
