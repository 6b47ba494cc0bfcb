/*
 * Checks colour naming by CIEDE2000 distance: the sRGB to Lab conversion, the distance formula,
 * and the search that returns catalogue colours nearest first. Expected values come from outside
 * the code under test where possible: a second conversion written out here, and a table of
 * published pairs read from disk. The search is then held to its own rules on duplicates, alpha
 * and counts, and compared result for result with an exhaustive search. The last test recomputes
 * the constants behind the fast search's bound, since that search can be exact only while they
 * hold.
 */
#include "colour/NearestColour.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>

namespace
{
    // CSS Color 4's conversion, written out from its formulas and matrices:
    // sRGB's transfer function, linear sRGB to XYZ (D65), Bradford to D50, Lab.
    NearestColour::Lab cssColour4Lab (juce::Colour colour)
    {
        using M = std::array<std::array<double, 3>, 3>;
        // The middle row sums to 1, so white gets Y = 1 and, further on, L = 100.
        const M toXyz { { { 0.41239079926595934, 0.357584339383878,   0.1804807884018343 },
                          { 0.21263900587151027, 0.715168678767756,   0.07219231536073371 },
                          { 0.01933081871559182, 0.11919477979462598, 0.9505321522496607 } } };
        const M bradford { { { 1.0479298208405488,    0.022946793341019088, -0.05019222954313557 },
                             { 0.029627815688159344,  0.990434484573249,    -0.01707382502938514 },
                             { -0.009243058152591178, 0.015055144896577895,  0.7518742899580008 } } };
        // The white point from its chromaticity x = 0.3457, y = 0.3585, as x/y, 1, (1 - x - y)/y:
        // about 0.9643, 1, 0.8251.
        const std::array<double, 3> d50 { 0.3457 / 0.3585, 1.0, (1.0 - 0.3457 - 0.3585) / 0.3585 };

        const auto linear = [] (juce::uint8 v)
        {
            const auto c = v / 255.0;
            // Levels 0 to 10 take the straight segment (10/255 = 0.0392) and 11 upwards the power
            // curve (11/255 = 0.0431). The test colour 0a0b0c has channels on both sides of that
            // join.
            return c <= 0.04045 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
        };
        const auto times = [] (const M& m, const std::array<double, 3>& v)
        {
            std::array<double, 3> r {};
            for (size_t i = 0; i < 3; ++i)
                r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
            return r;
        };

        // The inner product runs first: the adaptation matrix expects XYZ, not linear RGB, and the
        // two matrices can't be swapped.
        const auto xyz = times (bradford, times (toXyz, { linear (colour.getRed()), linear (colour.getGreen()),
                                                          linear (colour.getBlue()) }));
        const double epsilon = 216.0 / 24389.0, kappa = 24389.0 / 27.0;
        // The branches meet at epsilon: the cube root of 216/24389 is 6/29, and kappa * epsilon =
        // 8 gives (8 + 16)/116 = 6/29 as well. Black has t = 0, so f is 16/116 and L comes out as
        // 0.
        const auto f = [&] (double t) { return t > epsilon ? std::cbrt (t) : (kappa * t + 16.0) / 116.0; };
        const auto fx = f (xyz[0] / d50[0]), fy = f (xyz[1] / d50[1]), fz = f (xyz[2] / d50[2]);
        return { 116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz) };
    }

    // One row of the table: two colours and the distance published for them. The number just
    // labels failures.
    struct Pair
    {
        int number;
        NearestColour::Lab first, second;
        double deltaE;
    };

    // Problems are reported through error, which stays as passed in when all goes well, so callers
    // should pass an empty string and test it before using the pairs. A bad line doesn't stop the
    // reading; the last one met is the one reported.
    std::vector<Pair> sharmaPairs (std::string& error)
    {
        std::ifstream file (TINTORA_REFERENCE_DATA "/ciede2000-sharma2005.tsv");
        std::vector<Pair> pairs;
        std::string line;

        if (! file)
            error = "cannot read " TINTORA_REFERENCE_DATA "/ciede2000-sharma2005.tsv";

        while (std::getline (file, line))
        {
            // rfind with position 0 can match only at the start, so this is a "starts with" test
            // that drops the column headings.
            if (line.empty() || line[0] == '#' || line.rfind ("pair", 0) == 0)
                continue;

            std::istringstream fields (line);
            Pair p;

            if (fields >> p.number >> p.first.L >> p.first.a >> p.first.b
                       >> p.second.L >> p.second.a >> p.second.b >> p.deltaE)
                pairs.push_back (p);
            else
                error = "unreadable line: " + line;
        }

        return pairs;
    }

    // Joins the names of all entries sharing the match's colour with spaces, in the order the
    // match lists them, so a comparison checks that order too.
    std::string names (const NearestColour::Match& match)
    {
        std::string result;
        for (const auto* swatch : match.swatches())
            result += (result.empty() ? "" : " ") + swatch->name.toStdString();
        return result;
    }
}

TEST (NearestColour, DeltaE2000MatchesThePublishedPairsInBothOrders)
{
    std::string error;
    const auto pairs = sharmaPairs (error);
    ASSERT_TRUE (error.empty()) << error;
    // A shortened table would otherwise pass, as the loop checks only the rows it is given.
    ASSERT_EQ (pairs.size(), 34u);

    for (const auto& p : pairs)
    {
        // Half a unit in the fourth decimal, the precision the distances are published to.
        EXPECT_NEAR (NearestColour::deltaE (p.first, p.second), p.deltaE, 0.00005) << "pair " << p.number;
        EXPECT_NEAR (NearestColour::deltaE (p.second, p.first), p.deltaE, 0.00005) << "pair " << p.number;
    }
}

TEST (NearestColour, SRGBToLabIsCSSColour4s)
{
    const auto white = NearestColour::toLab (juce::Colours::white);
    EXPECT_NEAR (white.L, 100.0, 0.01);
    EXPECT_NEAR (white.a, 0.0, 0.01);
    EXPECT_NEAR (white.b, 0.0, 0.01);

    const auto black = NearestColour::toLab (juce::Colours::black);
    EXPECT_NEAR (black.L, 0.0, 0.01);
    EXPECT_NEAR (black.a, 0.0, 0.01);
    EXPECT_NEAR (black.b, 0.0, 0.01);

    // primaries, a grey and a few in between; alpha plays no part
    for (auto argb : { 0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xff808080u, 0xff1e90ffu, 0xffb22222u,
                       0xfffafad2u, 0xff0a0b0cu, 0x401e90ffu })
    {
        const auto ours = NearestColour::toLab (juce::Colour (argb));
        // The reference reads only red, green and blue, so the last colour, 1e90ff at alpha 40,
        // must give the same Lab as its opaque twin.
        const auto css = cssColour4Lab (juce::Colour (argb));
        EXPECT_NEAR (ours.L, css.L, 0.05) << std::hex << argb;
        EXPECT_NEAR (ours.a, css.a, 0.05) << std::hex << argb;
        EXPECT_NEAR (ours.b, css.b, 0.05) << std::hex << argb;
    }
}

TEST (NearestColour, EveryOpaqueEntryFindsItselfExactly)
{
    for (const auto& swatch : ColourCatalogue::getSwatches())
    {
        if (! swatch.colour.isOpaque())
            continue;

        const auto matches = NearestColour::find (swatch.colour, 3);
        ASSERT_EQ (matches.size(), 3u);
        EXPECT_EQ (matches[0].deltaE, 0.0) << swatch.name;

        // the first entry of that colour, in catalogue order
        EXPECT_EQ (matches[0].first().colour, swatch.colour) << swatch.name;
        // Not equality: cyan shares its colour with aqua, so looking up cyan answers with aqua
        // first.
        EXPECT_LE (matches[0].first().id, swatch.id) << swatch.name;

        // runners-up: other colours, further away, nearest first
        EXPECT_NE (matches[1].first().colour, swatch.colour) << swatch.name;
        // The third needs no check against the swatch itself: its distance is at least the
        // second's, which is above zero.
        EXPECT_NE (matches[2].first().colour, matches[1].first().colour) << swatch.name;
        EXPECT_GT (matches[1].deltaE, 0.0) << swatch.name;
        EXPECT_LE (matches[1].deltaE, matches[2].deltaE) << swatch.name;
    }
}

TEST (NearestColour, EntriesSharingAColourAreOneAnswer)
{
    struct Case { juce::uint32 argb; const char* names; };

    for (const auto& c : { Case { 0xff00ffff, "aqua cyan" }, Case { 0xffff00ff, "fuchsia magenta" },
                           Case { 0xff1e90ff, "dodgerblue" } })
    {
        const auto matches = NearestColour::find (juce::Colour (c.argb), 5);
        EXPECT_EQ (names (matches[0]), c.names);

        for (size_t i = 1; i < matches.size(); ++i)
            EXPECT_NE (matches[i].first().colour, matches[0].first().colour) << "the same colour twice: " << c.names;
    }
}

TEST (NearestColour, NearestIsByEyeAndAlphaOnlyTellsTransparentFromNot)
{
    struct Case { juce::uint32 argb; const char* nearest; };

    const Case cases[]
    {
        { 0xff1f8fff, "dodgerblue" },           // hsl(210 100% 56%)
        { 0x801e90ff, "dodgerblue" },           // half transparent: alpha not matched
        { 0x011e90ff, "dodgerblue" },
        { 0xff010101, "black" },
        { 0xfffefefe, "white" },
        { 0x00000000, "transparentBlack" },     // fully transparent: one of the two
        { 0x00ffffff, "transparentWhite" },
        { 0x00202020, "transparentBlack" },
        { 0x00e0e0e0, "transparentWhite" },
    };

    for (const auto& c : cases)
    {
        const auto matches = NearestColour::find (juce::Colour (c.argb), 3);
        ASSERT_FALSE (matches.empty());
        EXPECT_EQ (matches[0].first().name, c.nearest) << std::hex << c.argb;

        // Holds for every match, not just the nearest: alpha 01 already counts as opaque here, and
        // only alpha 00 brings in the transparent entries.
        for (const auto& match : matches)
            EXPECT_EQ (match.first().colour.getAlpha() == 0, juce::Colour (c.argb).getAlpha() == 0);
    }

    // only two transparent entries to answer with
    EXPECT_EQ (NearestColour::find (juce::Colour (0x00808080), 3).size(), 2u);
    EXPECT_TRUE (NearestColour::find (juce::Colours::red, 0).empty());
}

// The fast search rules most colours out by a bound on CIEDE2000 instead of
// working the distance out: it must give exactly what working out every
// distance gives (names, order and distance, ties in catalogue order), over
// every 8th level of each channel, every catalogue colour and a fixed-seed
// set of random colours, for each count it serves.
TEST (NearestColour, TheFastSearchGivesWhatEveryDistanceGives)
{
    std::vector<juce::uint32> colours;

    // 32 levels a channel, 32768 colours. The highest level is 248, so full 255 channels come from
    // the other two sets.
    for (juce::uint32 r = 0; r < 256; r += 8)
        for (juce::uint32 g = 0; g < 256; g += 8)
            for (juce::uint32 b = 0; b < 256; b += 8)
                colours.push_back (0xff000000u | (r << 16) | (g << 8) | b);

    // Alpha is forced to ff because a fully transparent query has only two answers, and the size
    // check below would fail for counts 3 and 8.
    for (const auto& swatch : ColourCatalogue::getSwatches())
        colours.push_back (swatch.colour.getARGB() | 0xff000000u);

    juce::Random random (20261216);

    for (int i = 0; i < 100000; ++i)
        colours.push_back ((juce::uint32) random.nextInt() | 0xff000000u);

    size_t differences = 0;

    for (const auto argb : colours)
    {
        // Worked out once for the largest count; the shorter answers must equal its first 1 or 3
        // entries.
        const auto all = NearestColour::findExhaustively (juce::Colour (argb), 8);

        for (const auto count : { 1, 3, 8 })
        {
            const auto fast = NearestColour::find (juce::Colour (argb), count);
            // The size is settled first, so the loop never indexes past the 8 exhaustive results.
            // Distances are compared with no tolerance.
            auto same = fast.size() == (size_t) count;

            for (size_t i = 0; same && i < fast.size(); ++i)
                same = fast[i].group == all[i].group && fast[i].deltaE == all[i].deltaE;

            // The increment runs only on a mismatch, so all are counted but just the first five
            // are printed.
            if (! same && ++differences <= 5)
                ADD_FAILURE() << std::hex << argb << std::dec << ", count " << count << ": the fast search differs";
        }
    }

    EXPECT_EQ (differences, 0u);
}

// The bound rests on the largest value of T, CIEDE2000's hue weighting, over
// every hue: sampled finely, with what T can change between two samples
// (its slope is at most 0.17 + 0.48 + 0.96 + 0.80 per radian) added
TEST (NearestColour, TheLargestHueWeightingHoldsForEveryHue)
{
    const auto radians = [] (double degrees) { return degrees * juce::MathConstants<double>::pi / 180.0; };
    const auto t = [&] (double h)
    {
        return 1.0 - 0.17 * std::cos (radians (h - 30.0)) + 0.24 * std::cos (radians (2.0 * h))
                 + 0.32 * std::cos (radians (3.0 * h + 6.0)) - 0.20 * std::cos (radians (4.0 * h - 63.0));
    };

    constexpr double step = 0.001;
    double largest = 0.0;

    for (double h = 0.0; h < 360.0; h += step)
        largest = std::max (largest, t (h));

    // T enlarges the divisor of the hue difference, so the largest T gives the smallest distance,
    // which is what a lower bound needs. The slopes add up to 2.41, so the margin for one step is
    // about 0.00004.
    EXPECT_LE (largest + 2.41 * radians (step), NearestColour::largestT);
    EXPECT_GT (largest, NearestColour::largestT - 0.01) << "the bound would be looser than it need be";

    // Mean hues from 0 to 180 deg: T, and the rotation term's sin (2 dtheta),
    // dtheta = 30 exp (-((h - 275) / 25)^2) deg, which grows all the way to 180
    double largestInUpperHalf = 0.0;

    // Repeated adding may not land on 180 exactly; the same one-step margin covers the gap.
    for (double h = 0.0; h <= 180.0; h += step)
        largestInUpperHalf = std::max (largestInUpperHalf, t (h));

    EXPECT_LE (largestInUpperHalf + 2.41 * radians (step), NearestColour::largestTUpperHalf);
    EXPECT_GT (largestInUpperHalf, NearestColour::largestTUpperHalf - 0.01);

    // At 180 the exponent is -(95/25)^2 = -14.44, so dtheta is about 0.000016 deg and the sine
    // about 5.6e-7. The curve rises up to 275, so the value at 180 is the largest in this half and
    // no sampling is needed.
    const auto rotationAt = [&] (double h) { return std::sin (2.0 * radians (30.0 * std::exp (-std::pow ((h - 275.0) / 25.0, 2.0)))); };
    EXPECT_LE (rotationAt (180.0), NearestColour::largestRotationUpperHalf);
    EXPECT_LT (rotationAt (90.0), rotationAt (180.0));
    EXPECT_GT (rotationAt (180.0), NearestColour::largestRotationUpperHalf / 2.0);
}
