#include "ChartLayout.h"
#include "chart/ColourCatalogue.h"
#include "chart/GUI.h"

#include <gtest/gtest.h>

namespace
{
    const juce::Colour windowBackground (0xff323e44);
    const juce::Colour wash (0x25cbcbcb);

    // The component as the window shows it: 1200 x 740 over the window's background
    juce::Image paintAsInWindow (GUI& gui)
    {
        gui.setSize (1200, 740);
        juce::Image image (juce::Image::ARGB, 1200, 740, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (windowBackground);
        gui.paint (g);
        return image;
    }

    bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance
            && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance
            && a.getAlpha() == b.getAlpha();
    }

    const auto washed = windowBackground.overlaidWith (wash);
}

TEST (PaintedChart, ShowsThePictureAtOneToOneAtTheOrigin)
{
    GUI gui;
    const auto image = paintAsInWindow (gui);

    // corners of the picture's plain regions
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (ChartLayout::bandColour));
    EXPECT_EQ (image.getPixelAt (1199, 699), juce::Colour (ChartLayout::bandColour));
    EXPECT_EQ (image.getPixelAt (0, 22), juce::Colour (ChartLayout::chartPanelColour));
    EXPECT_EQ (image.getPixelAt (828, 678), juce::Colour (ChartLayout::chartPanelColour));
    EXPECT_EQ (image.getPixelAt (829, 22), juce::Colour (ChartLayout::sidePanelColour));

    for (const auto& s : ColourCatalogue::getSwatches())
    {
        if (! s.colour.isOpaque())
            continue;

        const auto area = ChartLayout::swatch (s.row, s.column).reduced (3);

        for (auto p : { area.getTopLeft(), area.getBottomRight() - juce::Point<int> (1, 1), area.getCentre() })
            EXPECT_EQ (image.getPixelAt (p.x, p.y), s.colour) << s.name << " at " << p.toString();
    }
}

TEST (PaintedChart, BottomStripAndPlaceholdersShowTheWashOverTheWindow)
{
    GUI gui;
    const auto image = paintAsInWindow (gui);

    for (int y = 700; y < 740; y += 3)
        for (int x = 0; x < 1200; x += 7)
            ASSERT_TRUE (near (image.getPixelAt (x, y), washed)) << x << ", " << y << ": " << image.getPixelAt (x, y).toString();

    const auto a1 = ChartLayout::swatch ('A', 1).getCentre();
    const auto a2 = ChartLayout::swatch ('A', 2).getCentre();
    EXPECT_TRUE (near (image.getPixelAt (a1.x, a1.y), washed.overlaidWith (juce::Colour (ChartLayout::placeholderA1))));
    EXPECT_TRUE (near (image.getPixelAt (a2.x, a2.y), washed.overlaidWith (juce::Colour (ChartLayout::placeholderA2))));
}

TEST (PaintedChart, UndecodableBytesLeaveOnlyTheWash)
{
    // Only bytes that no image format claims: Debian's JUCE build crashes on
    // a damaged PNG (its libpng error handler returns instead of jumping).
    const char* const notPictures[] = { "not a picture at all", "GIF87a?" };

    for (auto* bytes : notPictures)
    {
        GUI gui (bytes, std::strlen (bytes));
        EXPECT_TRUE (gui.getChartImage().isNull());

        const auto image = paintAsInWindow (gui);

        for (int y = 0; y < 740; y += 5)
            for (int x = 0; x < 1200; x += 5)
                ASSERT_TRUE (near (image.getPixelAt (x, y), washed)) << x << ", " << y;
    }
}

TEST (PaintedChart, PictureIsDecodedOnceAndShared)
{
    GUI first;
    GUI second;

    ASSERT_TRUE (first.getChartImage().isValid());
    EXPECT_EQ (first.getChartImage().getWidth(), 1200);
    EXPECT_EQ (first.getChartImage().getHeight(), 700);
    EXPECT_EQ (first.getChartImage().getPixelData(), second.getChartImage().getPixelData());
}
