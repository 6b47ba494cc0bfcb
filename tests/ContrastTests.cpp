#include "colour/ColourText.h"
#include "colour/Contrast.h"

#include <gtest/gtest.h>

#include <cmath>

// Published values of WCAG's contrast ratio, each with the verdicts it must
// give and the figure shown, which is cut rather than rounded
TEST (Contrast, KnownRatiosShownAndJudged)
{
    struct Case
    {
        const char* foreground;
        const char* background;
        double ratio;               // to within 0.005
        const char* shown;
        bool normalAA, normalAAA, largeAA, largeAAA, nonText;
    };

    const Case cases[]
    {
        { "black",      "white",   21.0,   "21.00", true,  true,  true,  true,  true },
        { "#767676",    "white",   4.542,  "4.54",  true,  false, true,  true,  true },
        { "#777777",    "white",   4.478,  "4.47",  false, false, true,  false, true },
        { "dodgerblue", "white",   3.236,  "3.23",  false, false, true,  false, true },
        { "dodgerblue", "black",   6.489,  "6.48",  true,  false, true,  true,  true },
        // 4.49995: rounds to 4.50, and still fails
        { "#008580",    "white",   4.49995, "4.49", false, false, true,  false, true },
        { "dodgerblue", "dodgerblue", 1.0, "1.00",  false, false, false, false, false },
        // the order does not matter for opaque colours
        { "white",      "#777777", 4.478,  "4.47",  false, false, true,  false, true },
    };

    for (const auto& c : cases)
    {
        const auto measure = Contrast::measure (*ColourText::parse (c.foreground), *ColourText::parse (c.background));
        const auto where = std::string (c.foreground) + " on " + c.background;

        EXPECT_NEAR (measure.ratio, c.ratio, 0.005) << where;
        EXPECT_EQ (Contrast::shown (measure.ratio), c.shown) << where;
        EXPECT_FALSE (measure.backgroundTranslucent) << where;

        const bool verdicts[] { c.normalAA, c.normalAAA, c.largeAA, c.largeAAA, c.nonText };

        for (size_t i = 0; i < Contrast::levels.size(); ++i)
            EXPECT_EQ (Contrast::passes (measure.ratio, Contrast::levels[i]), verdicts[i]) << where << ", " << Contrast::nameOf (Contrast::levels[i]);
    }
}

TEST (Contrast, TranslucentColoursAreLaidOverWhatIsBehindThem)
{
    // Black at alpha 0x80 on white is the grey 1 - 128/255 on white
    const auto linear = [] (double c) { return std::pow ((c + 0.055) / 1.055, 2.4); };
    const auto half = Contrast::measure (juce::Colour (0x80000000), juce::Colours::white);
    EXPECT_NEAR (half.ratio, 1.05 / (linear (1.0 - 128.0 / 255.0) + 0.05), 1e-9);
    EXPECT_FALSE (half.backgroundTranslucent);

    // Fully transparent text is the background itself
    EXPECT_DOUBLE_EQ (Contrast::measure (juce::Colour (0x00000000), juce::Colours::dodgerblue).ratio, 1.0);

    // A translucent background: over black and over white, the smaller counts
    const auto glass = Contrast::measure (juce::Colours::black, juce::Colour (0x80ffffff));
    EXPECT_TRUE (glass.backgroundTranslucent);
    EXPECT_NEAR (glass.overWhite, 21.0, 1e-9);
    EXPECT_NEAR (glass.overBlack, (linear (128.0 / 255.0) + 0.05) / 0.05, 1e-9);
    EXPECT_DOUBLE_EQ (glass.ratio, std::min (glass.overBlack, glass.overWhite));
}

// What is shown never claims more than the ratio: a figure shown at or over
// a threshold always passes it
TEST (Contrast, TheShownFigureNeverPassesWhatTheRatioFails)
{
    for (juce::uint32 v = 0; v < 256; ++v)
    {
        for (const auto background : { juce::Colours::white, juce::Colours::black, juce::Colour (0xff1e90ff) })
        {
            const auto ratio = Contrast::measure (juce::Colour (0xff000000 | v * 0x010101), background).ratio;
            const auto shown = std::stod (Contrast::shown (ratio));

            EXPECT_LE (shown, ratio);
            EXPECT_GT (shown, ratio - 0.01);

            for (auto level : Contrast::levels)
                EXPECT_TRUE (shown < Contrast::threshold (level) || Contrast::passes (ratio, level)) << Contrast::nameOf (level);
        }
    }
}

TEST (Contrast, ReadableColoursAreAllThatPassHighestFirst)
{
    const auto background = juce::Colour (0xff1e90ff);
    const auto readable = Contrast::readableOn (background, Contrast::Level::normalAA);
    ASSERT_FALSE (readable.empty());

    for (size_t i = 0; i < readable.size(); ++i)
    {
        EXPECT_TRUE (Contrast::passes (readable[i].ratio, Contrast::Level::normalAA));

        if (i > 0)
        {
            EXPECT_GE (readable[i - 1].ratio, readable[i].ratio);
        }
    }

    size_t passing = 0;

    for (const auto& swatch : ColourCatalogue::getSwatches())
        passing += Contrast::passes (Contrast::measure (swatch.colour, background).ratio, Contrast::Level::normalAA) ? 1u : 0u;

    EXPECT_EQ (readable.size(), passing);
    EXPECT_EQ (readable.front().swatch->colour, juce::Colours::black);
}
