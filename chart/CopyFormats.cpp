/*
 * Writes a swatch as clipboard texts: its name as code, and its ARGB value as hex padded to full
 * width.
 */
#include "chart/CopyFormats.h"

juce::String CopyFormats::asCode (const ColourCatalogue::Swatch& swatch)
{
    return "juce::Colours::" + swatch.name;
}

juce::StringArray CopyFormats::all (const ColourCatalogue::Swatch& swatch)
{
    const auto c = swatch.colour;
    const auto argb = "0x" + juce::String::toHexString ((juce::int64) c.getARGB()).paddedLeft ('0', 8);
    const auto rgb = juce::String::toHexString ((int) (c.getARGB() & 0xffffffu)).paddedLeft ('0', 6);
    // Alpha comes last here but first in argb: 0x801e90ff gives #1e90ff80.
    const auto web = "#" + rgb + (c.isOpaque() ? juce::String() : juce::String::toHexString ((int) c.getAlpha()).paddedLeft ('0', 2));

    return { asCode (swatch), "juce::Colour (" + argb + ")", argb, web };
}
