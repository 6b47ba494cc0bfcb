#include "chart/EmbeddedTypeface.h"
#include "chart/GUI.h"
#include "PixelDifference.h"

#include <gtest/gtest.h>

namespace
{
    juce::Image drawText (const juce::Font& font)
    {
        juce::Image image (juce::Image::ARGB, 700, 60, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff222222));
        g.setColour (juce::Colours::whitesmoke);
        g.setFont (font);
        g.drawText (juce::String (juce::CharPointer_UTF8 ("C 10 dodgerblue (0xff1e90ff); Tintora Name & Value, KESTRAVO \xc3\xa9")),
                    image.getBounds(), juce::Justification::centredLeft, false);
        return image;
    }
}

// The embedded data draws text as JUCE's FreeType typeface draws it from
// the same font file: same outlines, same advances.
TEST (EmbeddedTypeface, DrawsTextAsFreeTypeDoesFromTheSameFontFile)
{
    juce::MemoryBlock fontFile;
    ASSERT_TRUE (juce::File (TINTORA_FONT_REGULAR).loadFileAsData (fontFile)) << TINTORA_FONT_REGULAR;
    const auto freeType = juce::Typeface::createSystemTypefaceFor (fontFile.getData(), fontFile.getSize());
    ASSERT_NE (freeType, nullptr);

    const auto embedded = EmbeddedTypeface::regular();
    EXPECT_EQ (embedded->getName(), freeType->getName());

    for (const auto height : { 11.0f, 14.0f, 15.0f, 24.0f })
    {
        const auto viaFreeType = drawText (juce::Font (freeType).withHeight (height));
        const auto viaEmbedded = drawText (juce::Font (embedded).withHeight (height));

        EXPECT_GT (PixelDifference::count (viaEmbedded, drawText (juce::Font (embedded).withHeight (0.1f))), 500)
            << "no text drawn at " << height;
        PixelDifference::Options withinOneStep;
        withinOneStep.tolerance = 1;
        EXPECT_EQ (PixelDifference::count (viaEmbedded, viaFreeType, withinOneStep), 0) << "at height " << height;
    }
}

// Building the chart component makes the embedded face the one all its text
// uses: the window's default look (the link) and the drop-down's own look.
TEST (EmbeddedTypeface, IsTheSansSerifOfEveryLookInUse)
{
    GUI gui;

    const juce::Font plain (14.0f);
    EXPECT_EQ (juce::LookAndFeel::getDefaultLookAndFeel().getTypefaceForFont (plain), EmbeddedTypeface::regular());

    for (auto* child : gui.getChildren())
        EXPECT_EQ (child->getLookAndFeel().getTypefaceForFont (plain), EmbeddedTypeface::regular())
            << child->getName();
}
