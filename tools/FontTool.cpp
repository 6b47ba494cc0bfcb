#include <juce_graphics/juce_graphics.h>

#include <iostream>

// Converts a TrueType font into JUCE's own typeface data (CustomTypeface),
// which the program embeds: drawing text with it never builds JUCE's
// FreeType font list, so start-up does not depend on the fonts installed.
// The outlines and advances are those FreeType reads from the file, as
// JUCE's FreeType typeface would use them.
//   tintora_font_tool FONT.ttf OUTPUT
int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: tintora_font_tool FONT.ttf OUTPUT\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;

    juce::MemoryBlock fontData;

    if (! juce::File (argv[1]).loadFileAsData (fontData))
    {
        std::cerr << "could not read " << argv[1] << "\n";
        return 1;
    }

    const auto source = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());

    if (source == nullptr || source->getName().isEmpty())
    {
        std::cerr << argv[1] << " is not a font FreeType can read\n";
        return 1;
    }

    juce::CustomTypeface converted;
    converted.setCharacteristics (source->getName(), source->getStyle(), source->getAscent(), L' ');

    // Printable ASCII and Latin-1, and the few signs the colour finder's
    // strip adds (Δ, quotation marks, the ellipsis): everything the program
    // and its picture show
    converted.addGlyphsFromOtherTypeface (*source, 32, 95);
    converted.addGlyphsFromOtherTypeface (*source, 160, 96);
    converted.addGlyphsFromOtherTypeface (*source, 0x394, 1);
    converted.addGlyphsFromOtherTypeface (*source, 0x2018, 8);
    converted.addGlyphsFromOtherTypeface (*source, 0x2026, 1);

    juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    output.deleteFile();
    juce::FileOutputStream stream (output);

    if (! stream.openedOk() || ! converted.writeToStream (stream))
    {
        std::cerr << "could not write " << argv[2] << "\n";
        return 1;
    }

    return 0;
}
