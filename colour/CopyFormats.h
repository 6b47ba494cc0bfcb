#pragma once

#include "colour/ColourCatalogue.h"

#include <string>

// The ways a colour can be taken from the chart to the clipboard.
namespace CopyFormats
{
    // As code naming it: juce::Colours::dodgerblue
    juce::String asCode (const ColourCatalogue::Swatch& swatch);

    // As JUCE's ARGB number: 0xff1e90ff
    juce::String asHex (juce::Colour colour);

    // The same as plain bytes, for answers written by the thousand
    std::string asHexBytes (juce::Colour colour);

    // A CIEDE2000 distance as every answer writes it: two decimals, the same
    // bytes as "%.2f" prints the distance rounded to hundredths
    std::string asDistance (double deltaE);

    // As CSS writes it: #1e90ff, or #rrggbbaa where the colour is not opaque
    juce::String asWeb (juce::Colour colour);

    // Everything the swatch menu offers, in its order:
    //   juce::Colours::dodgerblue, juce::Colour (0xff1e90ff), 0xff1e90ff, #1e90ff
    // The last is #rrggbbaa where the colour is not opaque.
    juce::StringArray all (const ColourCatalogue::Swatch& swatch);
}
