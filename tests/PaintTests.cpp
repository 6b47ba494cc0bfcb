#include "chart/ChartLayout.h"
#include "chart/ChartImage.h"
#include "colour/ColourCatalogue.h"
#include "chart/GUI.h"
#include "PixelDifference.h"
#include "PngFile.h"
#include "WindowRender.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

namespace
{
    const juce::Colour windowBackground (0xff323e44);
    const juce::Colour wash (0x25cbcbcb);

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

// Where a point has more than one pixel (a scaled desktop, Windows at 150 %
// or 200 %) the chart comes from the larger picture, drawn pixel for pixel at
// 2; at 1 it is the 1200 x 700 picture, pixel for pixel, as always.
TEST (PaintedChart, EachScaleShowsTheMatchingPictureOneToOne)
{
    struct Case { float scale; const char* picture; };

    for (const auto& c : { Case { 1.0f, TINTORA_CHART_PNG }, Case { 2.0f, TINTORA_LARGE_CHART_PNG } })
    {
        RgbaImage picture;
        PngHeader header;
        ASSERT_TRUE (readPng (c.picture, picture, header)) << c.picture;

        GUI gui;
        const auto image = paintAsInWindow (gui, c.scale);
        ASSERT_EQ (image.getWidth(), juce::roundToInt (1200.0f * c.scale));

        const auto scale = juce::roundToInt (c.scale);
        const auto combo = gui.getChildComponent (0)->getBounds() * scale;
        const auto link = gui.getChildComponent (1)->getBounds() * scale;
        int reported = 0;

        PixelDifference::Options options;
        // the placeholders show through to the window; the controls cover the rest
        options.skip = [&] (int x, int y)
        {
            return (picture.argbAt (x, y) >> 24) != 0xff || combo.contains (x, y) || link.contains (x, y);
        };
        options.onDifference = [&] (int x, int y, juce::uint32 painted, juce::uint32 argb)
        {
            if (++reported <= 5)
                ADD_FAILURE() << "scale " << c.scale << " at " << x << ", " << y << ": "
                              << juce::String::toHexString ((int) painted) << " for " << juce::String::toHexString ((int) argb);
        };

        EXPECT_EQ (PixelDifference::count (image.getClippedImage ({ picture.width, picture.height }), picture, options), 0)
            << "scale " << c.scale;
    }
}

TEST (PaintedChart, TheLargerPictureIsUsedOnlyAboveOnePixelPerPoint)
{
    GUI gui;
    EXPECT_EQ (gui.getChartImageFor (1.0f).getWidth(), 1200);
    EXPECT_EQ (gui.getChartImageFor (0.75f).getWidth(), 1200);
    EXPECT_EQ (gui.getChartImageFor (1.5f).getWidth(), 2400);
    EXPECT_EQ (gui.getChartImageFor (2.0f).getWidth(), 2400);

    // without a larger picture, or with a damaged one, the chart is still shown
    const juce::MemoryBlock damaged ("not a picture", 13);
    GUI withDamagedLarge (BinaryData::chart_bg_png, (size_t) BinaryData::chart_bg_pngSize,
                          damaged.getData(), damaged.getSize());
    EXPECT_EQ (withDamagedLarge.getChartImageFor (2.0f).getWidth(), 1200);
    GUI withoutLarge (BinaryData::chart_bg_png, (size_t) BinaryData::chart_bg_pngSize);
    EXPECT_EQ (withoutLarge.getChartImageFor (2.0f).getWidth(), 1200);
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
    // The real chart with its data damaged in different places
    const juce::MemoryBlock chart (BinaryData::chart_bg_png, (size_t) BinaryData::chart_bg_pngSize);

    const auto damaged = [&chart] (size_t length, size_t flipAt)
    {
        juce::MemoryBlock bytes (chart.getData(), length);

        if (flipAt < length)
            static_cast<char*> (bytes.getData())[flipAt] ^= 0x5a;

        return bytes;
    };

    const juce::MemoryBlock notPictures[] =
    {
        juce::MemoryBlock ("not a picture at all", 20),
        damaged (8, 100),                       // the signature alone
        damaged (chart.getSize() / 2, 1000),    // cut off half-way
        damaged (chart.getSize(), 20),          // a broken header
        damaged (chart.getSize(), 40000),       // broken pixel data
    };

    for (const auto& bytes : notPictures)
    {
        GUI gui (bytes.getData(), bytes.getSize());
        EXPECT_TRUE (gui.getChartImage().isNull());

        const auto image = paintAsInWindow (gui);

        for (int y = 0; y < 740; y += 5)
            for (int x = 0; x < 1200; x += 5)
            {
                if (gui.getComponentAt (x, y) == &gui)  // not the controls
                {
                    ASSERT_TRUE (near (image.getPixelAt (x, y), washed)) << x << ", " << y;
                }
            }
    }
}

TEST (PaintedChart, DamagedBytesAreNotTakenFromTheCacheLater)
{
    // The same address, first damaged, then whole: the damaged attempt must
    // not leave anything behind that the whole picture would be served from.
    juce::MemoryBlock bytes (BinaryData::chart_bg_png, (size_t) BinaryData::chart_bg_pngSize);
    static_cast<char*> (bytes.getData())[40000] ^= 0x5a;
    {
        GUI gui (bytes.getData(), bytes.getSize());
        EXPECT_TRUE (gui.getChartImage().isNull());
    }

    bytes.copyFrom (BinaryData::chart_bg_png, 0, (size_t) BinaryData::chart_bg_pngSize);
    GUI gui (bytes.getData(), bytes.getSize());
    EXPECT_EQ (gui.getChartImage().getWidth(), 1200);
}

TEST (PaintedChart, PictureIsDecodedOnceAndKept)
{
    GUI gui;

    ASSERT_TRUE (gui.getChartImage().isValid());
    EXPECT_EQ (gui.getChartImage().getWidth(), 1200);
    EXPECT_EQ (gui.getChartImage().getHeight(), 700);

    const auto* decoded = gui.getChartImage().getPixelData();
    EXPECT_EQ (gui.getChartImage().getPixelData(), decoded);
}

// The wash is painted only where the picture leaves it visible. At every
// scale a screen may give (whole, fitted to a small screen in twentieths,
// Windows' 125 to 200 %), the result must be exactly that of washing the
// whole component first: compared everywhere but on the controls.
TEST (PaintedChart, WashingOnlyWhereItShowsChangesNoPixel)
{
    GUI gui;
    const auto background = juce::Desktop::getInstance().getDefaultLookAndFeel()
                                .findColour (juce::ResizableWindow::backgroundColourId);

    for (const auto scale : { 0.75f, 0.95f, 1.0f, 1.25f, 1.35f, 1.5f, 2.0f })
    {
        const auto painted = paintAsInWindow (gui, scale);

        juce::Image washedFirst (juce::Image::ARGB, painted.getWidth(), painted.getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics g (washedFirst);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.fillAll (background);
            g.fillAll (wash);
            g.setColour (juce::Colours::black);
            g.drawImageWithin (gui.getChartImageFor (scale), 0, 0, 1200, 700, juce::RectanglePlacement::centred, false);
        }

        juce::RectangleList<int> controls;

        for (auto* child : gui.getChildren())
            controls.add ((child->getBounds().toFloat() * scale).getSmallestIntegerContainer().expanded (2));

        PixelDifference::Options outsideTheControls;
        outsideTheControls.skip = [&] (int x, int y) { return controls.containsPoint ({ x, y }); };

        EXPECT_EQ (PixelDifference::count (painted, washedFirst, outsideTheControls), 0) << "at scale " << scale;
    }
}

// At start-up the window, and with it the chart component, is made and shown
// first; the picture is decoded on another thread meanwhile, and the first
// paint takes that decode. It must show what a decode on the spot shows, and
// a decode nobody took is dropped without harm.
TEST (PaintedChart, ADecodeStartedAheadIsTakenByTheFirstPaint)
{
    GUI reference;
    const auto expected = paintAsInWindow (reference);

    juce::MemoryBlock taken (BinaryData::chart_bg_png, (size_t) BinaryData::chart_bg_pngSize);
    juce::MemoryBlock dropped (BinaryData::chart_bg_png, (size_t) BinaryData::chart_bg_pngSize);

    GUI gui (taken.getData(), taken.getSize());
    ChartImage::preload (taken.getData(), taken.getSize());
    EXPECT_TRUE (ChartImage::isPreloading (taken.getData()));
    EXPECT_EQ (PixelDifference::count (paintAsInWindow (gui), expected), 0);
    EXPECT_FALSE (ChartImage::isPreloading (taken.getData()));

    ChartImage::preload (dropped.getData(), dropped.getSize());
    ChartImage::discardPreload();
    EXPECT_FALSE (ChartImage::isPreloading (dropped.getData()));

    GUI later (dropped.getData(), dropped.getSize());
    EXPECT_EQ (PixelDifference::count (paintAsInWindow (later), expected), 0);
}
