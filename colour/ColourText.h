#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

// Reads a colour written as text, the way a programmer meets one: CSS hex
// (#19f, #1e90ff80), bare hex (1e90ff), JUCE hex (0xff1e90ff), JUCE code
// (juce::Colour (0xff1e90ff), Colour::fromRGBA (30, 144, 255, 128),
// Colour::fromString ("ff1e90ff"), its integers read as C++ reads them), a
// JUCE colour name (dodgerblue, juce::Colours::dodgerblue; grey may be spelt
// gray) and CSS's rgb(), rgba(), hsl() and hsla().
//
// Case doesn't matter; blanks around the text and one trailing ';' or ','
// are ignored. A name means JUCE's colour of that name, even where CSS's
// differs (JUCE's darkgrey is #555555, CSS's #a9a9a9).
namespace ColourText
{
    // No colour text is longer; anything longer is rejected after reading
    // only this much of it (and the blanks around it).
    constexpr int maxLength = 100;

    struct Reading
    {
        juce::Colour colour;

        // JUCE code that leaves alpha out, so that JUCE reads it as 0:
        // Colour (0x1e90ff) is 0x001e90ff, fully transparent, which is
        // seldom what was meant
        bool alphaLeftOut = false;
    };

    // The colour as JUCE would read it, or nothing when the text holds no
    // colour in a form above.
    std::optional<Reading> read (const juce::String& text);

    // Just the colour
    std::optional<juce::Colour> parse (const juce::String& text);
}
