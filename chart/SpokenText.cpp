/*
 * Builds each phrase from smaller ones: a swatch from its place, name and channels, a ratio with
 * its verdict from those two. Nothing is kept between calls.
 */
#include "chart/SpokenText.h"
#include "colour/Contrast.h"

namespace SpokenText
{

juce::String place (const ColourCatalogue::Swatch& swatch)
{
    return juce::String::charToString ((juce::juce_wchar) swatch.row) + juce::String (swatch.column);
}

juce::String channels (juce::Colour colour)
{
    auto text = TRANS ("red") + " " + juce::String (colour.getRed())
              + ", " + TRANS ("green") + " " + juce::String (colour.getGreen())
              + ", " + TRANS ("blue") + " " + juce::String (colour.getBlue());

    if (! colour.isOpaque())
        text << ", " << TRANS ("alpha") << " " << (int) colour.getAlpha();

    return text;
}

juce::String swatch (const ColourCatalogue::Swatch& s)
{
    return place (s) + ", " + s.name + ", " + channels (s.colour);
}

juce::String colour (juce::Colour c)
{
    // Alpha counts in the comparison, and the first match in catalogue order wins: 0xff00ffff is
    // spoken as "aqua" though "cyan" has the same value.
    for (const auto& s : ColourCatalogue::getSwatches())
        if (s.colour.getARGB() == c.getARGB())
            return s.name;

    return channels (c);
}

juce::String ratio (double r)
{
    return juce::String (Contrast::shown (r)) + " " + TRANS ("to 1");
}

juce::String verdict (double r, bool largeText)
{
    // AAA is asked first: a ratio that passes it passes AA too, so the other order would never
    // report AAA.
    if (Contrast::passes (r, largeText ? Contrast::Level::largeAAA : Contrast::Level::normalAAA))
        return TRANS ("passes AAA");

    return Contrast::passes (r, largeText ? Contrast::Level::largeAA : Contrast::Level::normalAA) ? TRANS ("passes AA")
                                                                                                  : TRANS ("fails AA");
}

juce::String ratioAndVerdict (double r)
{
    return ratio (r) + ", " + verdict (r);
}

juce::String distance (double deltaE)
{
    // Only an exact zero is "exact"; a distance of 0.001 is spoken as "delta E 0.00".
    return deltaE == 0.0 ? TRANS ("exact")
                         : TRANS ("delta E") + " " + juce::String (deltaE, 2);   // as the strip shows it
}

}
