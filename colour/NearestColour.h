#pragma once

#include "colour/ColourCatalogue.h"

#include <vector>

// Which of the chart's colours is nearest to any colour, as the eye judges
// it: CIEDE2000 between colours in CIELAB (D50 white, as ICC profiles and
// CSS Color 4 have it), computed by Little CMS. Colours are compared on their
// colour only; alpha decides just one thing: a fully transparent colour
// matches the nearer of the two transparent entries, anything else the
// opaque ones.
namespace NearestColour
{
    struct Lab
    {
        double L = 0, a = 0, b = 0;
    };

    // sRGB (the colour's RGB; alpha is ignored) to CIELAB, D50
    Lab toLab (juce::Colour colour);

    // CIEDE2000 with kL = kC = kH = 1
    double deltaE (const Lab& first, const Lab& second);

    // One answer: the entries that share one colour (aqua and cyan, say), in
    // catalogue order, and how far that colour is from the one asked about
    struct Match
    {
        const std::vector<const ColourCatalogue::Swatch*>* group = nullptr;
        double deltaE = 0;

        const std::vector<const ColourCatalogue::Swatch*>& swatches() const  { return *group; }
        const ColourCatalogue::Swatch& first() const                          { return *group->front(); }
    };

    // Up to `count` answers, nearest first (where two are equally far, the
    // first in the catalogue leads), each a different colour. The
    // catalogue's own values are worked out at the first call.
    std::vector<Match> find (juce::Colour colour, int count = 3);

    // The largest value of CIEDE2000's hue weighting T: 1.5725, near
    // h = 68 deg, and a little more for rounding. The bound that spares most
    // distances rests on it; a test checks it over every hue.
    constexpr double largestT = 1.5735;

    // Where both colours have b* >= 0, both hue angles lie from 0 to 180 deg
    // and so does their mean: there T is at most 1.3882 (near h = 144.5 deg),
    // and the rotation term's |sin (2 dtheta)| at most 5.61e-7 (at 180 deg),
    // each with a little more for rounding. A test checks both.
    constexpr double largestTUpperHalf = 1.3885;
    constexpr double largestRotationUpperHalf = 5.7e-7;

    // The same answers, from the distance to every colour of the catalogue:
    // what find() must always agree with
    std::vector<Match> findExhaustively (juce::Colour colour, int count = 3);
}
