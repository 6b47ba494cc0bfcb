/*
 * Tests the sums that fit a 1200 x 740 window on a screen: the scale, the position and the limits
 * on moving and resizing. scaleToFit chooses a scale from the user area and the frame, and
 * centredContent then places the content at that scale. The constrainer is tested apart from
 * these, through checkBounds on a window that is not on the desktop. Each test runs a table of
 * cases whose first field labels the failures.
 */
#include "app/WindowGeometry.h"

#include <gtest/gtest.h>

namespace
{
    // The order is top, left, bottom, right. This frame adds 2 to the width and 21 to the height,
    // so the whole window takes 1202 x 761; the other frame makes it 1216 x 779.
    const juce::BorderSize<int> openboxFrame (20, 1, 1, 1);
    const juce::BorderSize<int> windowsFrame (31, 8, 8, 8);
}

TEST (WindowGeometry, ScalesDownOnlyWhereTheWindowDoesNotFit)
{
    struct Case { const char* screen; juce::Rectangle<int> userArea; juce::BorderSize<int> frame; float scale; };

    // The expected scales are steps of 0.05, rounded down. One pixel short leaves (760 - 21) / 740
    // = 0.9986, which gives 0.95. On 1024 x 600 the height allows 579 / 740 = 0.78 and the width
    // 1022 / 1200 = 0.85; the smaller one decides, giving 0.75. An area smaller than the frame
    // gives 1.
    const Case cases[] =
    {
        { "1920 x 1080",                             { 0, 0, 1920, 1080 }, openboxFrame, 1.0f },
        { "exactly enough room",                     { 0, 0, 1202,  761 }, openboxFrame, 1.0f },
        { "one pixel short",                         { 0, 0, 1202,  760 }, openboxFrame, 0.95f },
        { "1366 x 768 less a 40 px panel",           { 0, 0, 1366,  728 }, openboxFrame, 0.95f },
        { "1024 x 600",                              { 0, 0, 1024,  600 }, openboxFrame, 0.75f },
        { "1366 x 768 laptop, taskbar (Windows)",    { 0, 0, 1366,  728 }, windowsFrame, 0.9f },
        { "1080p at 150 %, taskbar (Windows)",       { 0, 0, 1280,  693 }, windowsFrame, 0.85f },
        { "2560 x 1600 at desktop scale 2",          { 0, 0, 1280,  800 }, openboxFrame, 1.0f },
        { "a tiny screen",                           { 0, 0,  160,  120 }, openboxFrame, 0.1f },
        { "no room at all: left alone",              { 0, 0,   10,   10 }, openboxFrame, 1.0f },
    };

    for (const auto& c : cases)
    {
        const auto scale = WindowGeometry::scaleToFit (c.userArea, c.frame, 1200, 740);
        EXPECT_FLOAT_EQ (scale, c.scale) << c.screen;

        // The scaled window, frame included, fits wherever any room is
        if (c.userArea.getHeight() > c.frame.getTopAndBottom() + 37)
        {
            // The 37 in the condition is 740 x 0.05, the height at the smallest step. The 10 x 10
            // case falls below it and skips these checks, since it stays unscaled and cannot fit.
            EXPECT_LE (1200.0f * scale + (float) c.frame.getLeftAndRight(), (float) c.userArea.getWidth()) << c.screen;
            EXPECT_LE (740.0f * scale + (float) c.frame.getTopAndBottom(), (float) c.userArea.getHeight()) << c.screen;
        }

        // and maps to whole pixels both ways, so the platform's rounding
        // can't turn 1200 x 740 into 1199 x 740
        const auto width  = juce::roundToInt (1200.0f * scale);
        const auto height = juce::roundToInt (740.0f * scale);
        // A step of 0.05 is 60 points of width and 37 of height, both whole. At 0.95 the window is
        // 1140 x 703, and dividing by the scale gives 1200 x 740 again.
        EXPECT_FLOAT_EQ ((float) width,  1200.0f * scale) << c.screen;
        EXPECT_FLOAT_EQ ((float) height, 740.0f * scale) << c.screen;
        EXPECT_EQ (juce::roundToInt ((float) width / scale), 1200) << c.screen;
        EXPECT_EQ (juce::roundToInt ((float) height / scale), 740) << c.screen;
    }
}

TEST (WindowGeometry, CentresContentAndFrameInTheUserAreaNeverAboveIt)
{
    struct Case { const char* screen; juce::Rectangle<int> userArea; juce::BorderSize<int> frame; float scale;
                  juce::Point<int> onScreen; };

    // Where the window is larger than the area, the margin stops at 0: (600 - 761) / 2 is
    // negative, so the content starts at 0 + 20, just under the title bar.
    const Case cases[] =
    {
        // (1920 - 1202) / 2 + 1, (1080 - 761) / 2 + 20
        { "1920 x 1080",                 { 0, 0, 1920, 1080 }, openboxFrame, 1.0f,  { 360, 180 } },
        { "a panel on top",              { 0, 40, 1920, 1040 }, openboxFrame, 1.0f, { 360, 200 } },
        { "a second monitor",            { 1920, 0, 1920, 1080 }, openboxFrame, 1.0f, { 2280, 180 } },
        // 1140 x 703 on screen: (1366 - 1142) / 2 + 1, (728 - 724) / 2 + 20
        { "1366 x 768 less a panel",     { 0, 0, 1366, 728 }, openboxFrame, 0.95f, { 113, 22 } },
        // too tall even so: the title bar stays at the top edge
        { "too small, unscaled",         { 0, 0, 1024, 600 }, openboxFrame, 1.0f,  { 1, 20 } },
    };

    for (const auto& c : cases)
    {
        // The size stays 1200 x 740 at any scale here; the scale enters through the position.
        const auto bounds = WindowGeometry::centredContent (c.userArea, c.frame, 1200, 740, c.scale);

        EXPECT_EQ (bounds.getWidth(), 1200) << c.screen;
        EXPECT_EQ (bounds.getHeight(), 740) << c.screen;

        // positions of a scaled window are in its scaled coordinates
        const auto onScreen = (bounds.getPosition().toFloat() * c.scale).roundToInt();
        // Whole scaled coordinates cannot hit each screen pixel, so one pixel of difference is
        // allowed: 113 / 0.95 is 118.9, and 119 maps back to 113.05.
        EXPECT_NEAR (onScreen.x, c.onScreen.x, 1) << c.screen;
        EXPECT_NEAR (onScreen.y, c.onScreen.y, 1) << c.screen;
        // No tolerance here: one pixel too high would already push the frame out of the user area.
        EXPECT_GE (onScreen.y - c.frame.getTop(), c.userArea.getY()) << c.screen;
        EXPECT_GE (onScreen.x - c.frame.getLeft(), c.userArea.getX()) << c.screen;
    }
}

TEST (WindowGeometry, ConstrainerKeepsTheSizeAndTakesOnlyTheMove)
{
    // The false keeps the window off the desktop. It is declared before the geometry that is given
    // it, so it is destroyed after it.
    juce::ResizableWindow window ("test", false);
    WindowGeometry geometry (window, 1200, 740);

    // Outer bounds, as JUCE hands them over: frame included
    const juce::Rectangle<int> current (100, 100, 1202, 761);

    struct Case { const char* what; juce::Rectangle<int> proposed; bool top, left, bottom, right;
                  juce::Rectangle<int> result; };

    // With no edge flagged the new position is taken and the size kept, even for a maximise. With
    // an edge flagged the old bounds come back whole; taking the position from the top-left drag
    // would shift the window to 50, 20.
    const Case cases[] =
    {
        { "a move",                    { 300, 50, 1202, 761 },  false, false, false, false, { 300, 50, 1202, 761 } },
        { "a drag of the right edge",  { 100, 100, 1500, 761 }, false, false, false, true,  current },
        { "a drag of the bottom edge", { 100, 100, 1202, 400 }, false, false, true,  false, current },
        { "a drag of the top-left",    { 50, 20, 1252, 841 },   true,  true,  false, false, current },
        { "a maximise",                { 0, 0, 1920, 1080 },    false, false, false, false, { 0, 0, 1202, 761 } },
    };

    for (const auto& c : cases)
    {
        // checkBounds changes its first argument in place, so it gets a copy of the proposal.
        auto bounds = c.proposed;
        geometry.checkBounds (bounds, current, { 0, 0, 1920, 1080 }, c.top, c.left, c.bottom, c.right);
        EXPECT_EQ (bounds, c.result) << c.what;
    }
}
