/*
 * Turns a colour, or a distance between two, into the text that is copied or printed. all gathers
 * the menu's entries from the single-format functions, so a change to one of those shows up there
 * too.
 */
#include "colour/CopyFormats.h"

#include <cmath>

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
    // By hand rather than by printf: the command line writes two a line
    constexpr const char* digits = "0123456789abcdef";
    const auto argb = colour.getARGB();
    std::string text ("0x00000000");

    // Highest hex digit first: for 0xff1e90ff, i = 2 shifts by 20 and leaves 1, the first digit of
    // the red byte.
    for (size_t i = 0; i < 8; ++i)
        text[2 + i] = digits[(argb >> (28 - 4 * i)) & 0xf];

    return text;
}

std::string CopyFormats::asDistance (double deltaE)
{
    // By hand rather than by printf, as the hex above
    const auto hundredths = std::llround (std::abs (deltaE) * 100.0);
    auto text = std::to_string (hundredths / 100);
    text += '.';
    // Evaluated left to right: 1234 % 100 / 10 is 3, the tenths of 12.34.
    text += (char) ('0' + hundredths % 100 / 10);
    text += (char) ('0' + hundredths % 10);
    return text;
}

juce::String CopyFormats::asWeb (juce::Colour colour)
{
    // Padding restores leading zeros that toHexString drops: blue is "ff" before it and "0000ff"
    // after.
    const auto rgb = juce::String::toHexString ((int) (colour.getARGB() & 0xffffffu)).paddedLeft ('0', 6);
    const auto alpha = colour.isOpaque() ? juce::String() : juce::String::toHexString ((int) colour.getAlpha()).paddedLeft ('0', 2);
    return "#" + rgb + alpha;
}

juce::StringArray CopyFormats::all (const ColourCatalogue::Swatch& swatch)
{
    const auto argb = asHex (swatch.colour);
    return { asCode (swatch), "juce::Colour (" + argb + ")", argb, asWeb (swatch.colour) };
}
