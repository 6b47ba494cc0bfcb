#include "colour/CopyFormats.h"

#include <cstdio>

juce::String CopyFormats::asCode (const ColourCatalogue::Swatch& swatch)
{
    return "juce::Colours::" + swatch.name;
}

juce::String CopyFormats::asHex (juce::Colour colour)
{
    return asHexBytes (colour);
}

std::string CopyFormats::asHexBytes (juce::Colour colour)
{
    char text[12];
    std::snprintf (text, sizeof (text), "0x%08x", (unsigned int) colour.getARGB());
    return text;
}

juce::String CopyFormats::asWeb (juce::Colour colour)
{
    const auto rgb = juce::String::toHexString ((int) (colour.getARGB() & 0xffffffu)).paddedLeft ('0', 6);
    const auto alpha = colour.isOpaque() ? juce::String() : juce::String::toHexString ((int) colour.getAlpha()).paddedLeft ('0', 2);
    return "#" + rgb + alpha;
}

juce::StringArray CopyFormats::all (const ColourCatalogue::Swatch& swatch)
{
    const auto argb = asHex (swatch.colour);
    return { asCode (swatch), "juce::Colour (" + argb + ")", argb, asWeb (swatch.colour) };
}
