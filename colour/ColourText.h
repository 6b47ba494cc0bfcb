#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

// Reads a colour written as text, the way a programmer meets one: CSS hex
// (#19f, #1e90ff80), bare hex (1e90ff), JUCE hex (0xff1e90ff), JUCE code
// (juce::Colour (0xff1e90ff), Colour::fromRGBA (30, 144, 255, 128)), a JUCE
// colour name (dodgerblue, juce::Colours::dodgerblue; grey may be spelt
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

    // The colour, or nothing when the text holds no colour in a form above.
    std::optional<juce::Colour> parse (const juce::String& text);
}
