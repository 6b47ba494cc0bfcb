/*
 * Compares the committed chart and icon PNGs with the layout constants, the colour catalogue and
 * the pictures the drawing code makes now. The chart is decoded once for its whole test suite, and
 * the tests then only read its pixels. Some check one property each, such as plain areas, swatch
 * fills or labels, so a failure says what is wrong; the last chart test compares the whole picture
 * with a fresh drawing. Icons get that full comparison at each configured size.
 */
#include "chart/ChartLayout.h"
#include "ChartPicture.h"
#include "colour/ColourCatalogue.h"
#include "PixelDifference.h"

#include <gtest/gtest.h>

#include <sstream>

#ifndef TINTORA_CHART_PNG
 #error "TINTORA_CHART_PNG must name resources/chart_bg.png"
#endif

namespace
{
    using namespace ChartLayout;

    // Leading zeros are not printed, so a pixel of 0x00ffffff is reported as 0xffffff.
    std::string hex (juce::uint32 argb)
    {
        std::ostringstream s;
        s << "0x" << std::hex << argb;
        return s.str();
    }

    // Areas that hold lettering: the numbers, the row letters, the emblem's
    // word and the title.
    bool isLettering (int x, int y)
    {
        for (const auto& r : rows)
        {
            // Takes the whole strip from the first column to the last, gaps between numbers
            // included, with two pixels to spare above and below.
            if (y >= r.numbers.first - 2 && y <= r.numbers.last + 2 && x >= columns[0].first && x <= columns[16].last)
                return true;

            if (y >= r.swatches.first && y <= r.swatches.last && x >= rowLetterX.first - 4 && x <= rowLetterX.last + 4)
                return true;
        }

        return logoArea.contains (x, y) || titleArea.contains (x, y);
    }

    // Counts the pixels where a committed picture differs from what the tool
    // draws now, naming the first few.
    int pixelsNotAsDrawn (const RgbaImage& committed, const RgbaImage& drawn)
    {
        int reported = 0;
        PixelDifference::Options options;
        // Captures the local counter by reference, so the options must not be used after this
        // function returns. Each call counts, but only the first five write a message, which keeps
        // a wholly changed picture from flooding the log.
        options.onDifference = [&] (int x, int y, juce::uint32 was, juce::uint32 now)
        {
            if (++reported <= 5)
                ADD_FAILURE() << "(" << x << ", " << y << "): committed " << hex (was)
                              << ", drawn " << hex (now) << " - run scripts/regenerate-pictures";
        };

        // The committed picture goes first, because the callback labels its values in that order
        // as committed and drawn.
        return PixelDifference::count (committed, drawn, options);
    }

    bool isInSwatchArea (int x, int y)
    {
        for (const auto& r : rows)
            for (int column = 1; column <= 17; ++column)
                if (swatch (r.letter, column).expanded (1).contains (x, y))
                    return true;

        return false;
    }

    // GoogleTest makes a new fixture object for each test but calls SetUpTestSuite once, so the
    // picture and header are static to be shared by them all. Tests must not change them, or later
    // ones would see the change.
    struct CommittedChart : public testing::Test
    {
        static void SetUpTestSuite()
        {
            ASSERT_TRUE (readPng (TINTORA_CHART_PNG, image, header)) << TINTORA_CHART_PNG;
        }

        static inline RgbaImage image;
        static inline PngHeader header;
    };
}

TEST_F (CommittedChart, IsA1200By700EightBitRgbaNonInterlacedPng)
{
    EXPECT_EQ (header.width, 1200u);
    EXPECT_EQ (header.height, 700u);
    EXPECT_EQ (header.bitDepth, 8);
    // In the PNG format, colour type 6 is red, green and blue with alpha, and interlace 0 is none.
    EXPECT_EQ (header.colourType, 6);
    EXPECT_EQ (header.interlace, 0);
}

TEST_F (CommittedChart, PlainRegionsHoldTheirColours)
{
    int wrong = 0;

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            juce::uint32 expected;

            // The bands are tested before the exemptions, so each of their pixels must have the
            // band colour, even if a lettering area were to reach into them.
            if (y < panelTop || y > panelBottom)
                expected = bandColour;
            else if (isLettering (x, y) || isInSwatchArea (x, y))
                continue;
            else
                expected = x < sidePanelLeft ? chartPanelColour : sidePanelColour;

            // The counter rises only when the colours differ, because && skips its right side
            // otherwise. Messages stop after five, while the count goes on to give the total
            // below.
            if (image.argbAt (x, y) != expected && ++wrong <= 5)
                ADD_FAILURE() << "(" << x << ", " << y << ") is " << hex (image.argbAt (x, y)) << ", not " << hex (expected);
        }
    }

    EXPECT_EQ (wrong, 0);
}

TEST_F (CommittedChart, EverySwatchIsFilledWithItsCatalogueColour)
{
    for (const auto& s : ColourCatalogue::getSwatches())
    {
        SCOPED_TRACE (ColourCatalogue::getEntries()[(size_t) s.id - 1].text);

        const auto expected = s.colour.isOpaque() ? s.colour.getARGB()
                            : s.row == 'A' && s.column == 1 ? placeholderA1 : placeholderA2;

        // Three pixels in from the edge is clear of the rounded, anti-aliased rim.
        const auto inner = swatch (s.row, s.column).reduced (3);
        int wrong = 0;

        for (int y = inner.getY(); y < inner.getBottom(); ++y)
            for (int x = inner.getX(); x < inner.getRight(); ++x)
                wrong += image.argbAt (x, y) != expected ? 1 : 0;

        EXPECT_EQ (wrong, 0) << "expected " << hex (expected) << ", e.g. centre is "
                             << hex (image.argbAt (inner.getCentreX(), inner.getCentreY()));
    }
}

TEST_F (CommittedChart, OnlyTheTwoPlaceholdersAreTranslucent)
{
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto argb = image.argbAt (x, y);

            // The top byte is alpha, so what gets past this line is a pixel that is not fully
            // opaque.
            if ((argb >> 24) == 0xff)
                continue;

            // Being inside one of the two swatches is not enough: a rim pixel blended to some
            // other partial alpha fails as well.
            if (swatch ('A', 1).contains (x, y))
                EXPECT_EQ (argb, placeholderA1) << x << ", " << y;
            else if (swatch ('A', 2).contains (x, y))
                EXPECT_EQ (argb, placeholderA2) << x << ", " << y;
            else
                ADD_FAILURE() << "translucent pixel " << hex (argb) << " at " << x << ", " << y;
        }
    }
}

TEST_F (CommittedChart, RowIIsEmptyAfterColumn7)
{
    for (int column = swatchesInRowI + 1; column <= 17; ++column)
    {
        // Grown by the same one pixel as in isInSwatchArea, so the strip skipped there is checked
        // here.
        const auto area = swatch ('I', column).expanded (1);

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                ASSERT_EQ (image.argbAt (x, y), chartPanelColour) << "column " << column << " at " << x << ", " << y;
    }
}

TEST_F (CommittedChart, EveryColumnAndRowIsLabelled)
{
    // One pixel that differs from the panel colour is enough, so this finds a missing label but
    // not a wrong one. The lambda needs no capture because the image is static.
    const auto hasInk = [] (juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.argbAt (x, y) != chartPanelColour)
                    return true;

        return false;
    };

    for (const auto& r : rows)
    {
        for (int column = 1; column <= 17; ++column)
            EXPECT_TRUE (hasInk (numberSlot (r.letter, column))) << "no number over row " << r.letter << ", column " << column;

        EXPECT_TRUE (hasInk (letterSlot (r.letter))) << "no letter beside row " << r.letter;
    }
}

TEST_F (CommittedChart, IsWhatTheToolDrawsFromTodaysCatalogue)
{
    const auto drawn = drawChartPicture();
    // Both sizes must agree before the pixels are compared by position.
    ASSERT_EQ (drawn.width, image.width);
    ASSERT_EQ (drawn.height, image.height);
    EXPECT_EQ (pixelsNotAsDrawn (image, drawn), 0);
}

//==============================================================================
// The icon theme's pictures: each size drawn on its own by the tool, in the
// embedded typeface, so every pixel is reproducible; a picture scaled from
// another size would not match.
TEST (CommittedIcons, AreWhatTheToolDrawsAtEachSize)
{
    // The macro is expanded inside the braces, so it has to be a comma-separated list of whole
    // numbers.
    for (const int size : { TINTORA_ICON_SIZES })
    {
        SCOPED_TRACE ("size " + std::to_string (size));

        RgbaImage committed;
        PngHeader header;
        const auto path = std::string (TINTORA_ICON_DIR) + "/tintora-" + std::to_string (size) + ".png";
        // A file that can't be read, or has the wrong size, ends the test, and the sizes after it
        // are not tried.
        ASSERT_TRUE (readPng (path, committed, header)) << path;
        ASSERT_EQ (header.width, (std::uint32_t) size);
        ASSERT_EQ (header.height, (std::uint32_t) size);

        EXPECT_EQ (pixelsNotAsDrawn (committed, drawIconPicture (size)), 0);
    }
}
