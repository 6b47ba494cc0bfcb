#pragma once

#include <juce_core/juce_core.h>

#include <streambuf>
#include <string>

// Text from outside made safe to read and to show: bytes that need not be
// UTF-8, and text that may hold anything, shown back on one printable line.
// A leaf: the platform code and the colour reader both use it.
namespace SafeText
{
    // The blanks that the colour reader skips and the excerpt folds
    inline bool isBlank (juce::juce_wchar c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    }

    // The first `maxCharacters` characters of what was read, on one line and
    // printable, with an ellipsis where it was cut: for telling the user what
    // was not understood.
    juce::String excerpt (const juce::String& text, int maxCharacters = 24);

    // Text from bytes as they come from outside (a pipe, the command line),
    // which need not be UTF-8: each byte that starts no well-formed
    // character reads as U+FFFD, so nothing further on meets malformed text,
    // and every character around it is kept. A NUL byte reads as U+FFFD
    // too: a String would end there.
    juce::String fromBytes (const char* data, size_t size);

    // One line of `input` (its "\n" and a "\r" before it taken off), at most
    // maxBytes of it: the rest of a longer line is read past, never held,
    // and `tooLong` says so. False at the end of the input.
    bool readLine (std::streambuf& input, std::string& line, size_t maxBytes, bool& tooLong);
}
