#pragma once

#include "colour/ColourCatalogue.h"

// The chart's colours and answers worded for a screen reader's voice. The
// texts on screen are written for the eye: "0xff1e90ff", "#1e90ff", "1.00:1"
// and "ΔE₀₀" are read out as nonsense, and a lone "A" as the article.
namespace SpokenText
{
    // A swatch's place, letter and number run together ("A1", "C10"): a
    // letter standing alone before a number is read as the article "a"
    juce::String place (const ColourCatalogue::Swatch& swatch);

    // "red 30, green 144, blue 255", with ", alpha 128" unless opaque. Plain
    // numbers: hex pairs are read as words and numbers ("DE", "ninety").
    juce::String channels (juce::Colour colour);

    // "C10, dodgerblue, red 30, green 144, blue 255"
    juce::String swatch (const ColourCatalogue::Swatch& swatch);

    // A colour by its JUCE name where one has exactly that value, else by
    // its channels
    juce::String colour (juce::Colour colour);

    // "4.84 to 1"
    juce::String ratio (double ratio);

    // Normal-size text's verdict, as the chart marks it (or large text's):
    // "passes AAA", "passes AA" or "fails AA"
    juce::String verdict (double ratio, bool largeText = false);

    // "3.23 to 1, fails AA"
    juce::String ratioAndVerdict (double ratio);

    // A CIEDE2000 distance: "exact" or "delta E 6.13"
    juce::String distance (double deltaE);
}
