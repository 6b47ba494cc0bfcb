#pragma once

#include "chart/ColourCatalogue.h"

// The ways a colour can be taken from the chart to the clipboard.
namespace CopyFormats
{
    // As code naming it: juce::Colours::dodgerblue
    juce::String asCode (const ColourCatalogue::Swatch& swatch);

    // Everything the swatch menu offers, in its order:
    //   juce::Colours::dodgerblue, juce::Colour (0xff1e90ff), 0xff1e90ff, #1e90ff
    // The last is #rrggbbaa where the colour is not opaque.
    juce::StringArray all (const ColourCatalogue::Swatch& swatch);
}
