/*
 * Loads each embedded typeface once, on first use, and shares it with later callers.
 */
#include "chart/EmbeddedTypeface.h"

#include "FontData.h"

namespace
{
    juce::Typeface::Ptr load (const unsigned char* data, int size)
    {
        // false reads the data in place, uncopied; the stream is needed only while the typeface is
        // built from it.
        juce::MemoryInputStream stream (data, (size_t) size, false);
        return new juce::CustomTypeface (stream);
    }
}

juce::Typeface::Ptr EmbeddedTypeface::regular()
{
    static const auto typeface = load (FontData::FreeSans, FontData::FreeSansSize);
    return typeface;
}

juce::Typeface::Ptr EmbeddedTypeface::bold()
{
    static const auto typeface = load (FontData::FreeSansBold, FontData::FreeSansBoldSize);
    return typeface;
}

void EmbeddedTypeface::useFor (juce::LookAndFeel& lookAndFeel)
{
    lookAndFeel.setDefaultSansSerifTypeface (regular());
}
