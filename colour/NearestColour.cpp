#include "colour/NearestColour.h"

#include <lcms2.h>

#include <algorithm>
#include <memory>

namespace NearestColour
{
namespace
{

// sRGB to CIELAB D50 through Little CMS's built-in profiles, relative
// colorimetric: sRGB's D65 white becomes D50's by the profile's Bradford
// adaptation, as ICC and CSS Color 4 convert. Doubles in and out, and no
// optimisation into 8-bit tables, so that nothing is lost on the way; with no
// cache either, one transform serves every thread.
class SRGBToLab
{
public:
    SRGBToLab()
    {
        const std::unique_ptr<void, decltype (&cmsCloseProfile)> srgb (cmsCreate_sRGBProfile(), cmsCloseProfile);
        const std::unique_ptr<void, decltype (&cmsCloseProfile)> lab (cmsCreateLab4Profile (nullptr), cmsCloseProfile);

        if (srgb != nullptr && lab != nullptr)
            transform.reset (cmsCreateTransform (srgb.get(), TYPE_RGB_DBL, lab.get(), TYPE_Lab_DBL,
                                                 INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));

        jassert (transform != nullptr);
    }

    Lab operator() (juce::Colour colour) const
    {
        const double rgb[3] { colour.getRed() / 255.0, colour.getGreen() / 255.0, colour.getBlue() / 255.0 };
        cmsCIELab lab { 0, 0, 0 };

        if (transform != nullptr)
            cmsDoTransform (transform.get(), rgb, &lab, 1);

        return { lab.L, lab.a, lab.b };
    }

    static const SRGBToLab& instance()
    {
        static const SRGBToLab converter;
        return converter;
    }

private:
    std::unique_ptr<void, decltype (&cmsDeleteTransform)> transform { nullptr, cmsDeleteTransform };
};

// One colour of the catalogue, every entry that has it, and its CIELAB
// value, worked out once
struct Candidate
{
    juce::Colour colour;
    Lab lab;
    std::vector<const ColourCatalogue::Swatch*> swatches;
};

const std::vector<Candidate>& candidates()
{
    static const std::vector<Candidate> all = []
    {
        std::vector<Candidate> result;

        for (const auto& swatch : ColourCatalogue::getSwatches())
        {
            auto same = std::find_if (result.begin(), result.end(),
                                      [&] (const Candidate& c) { return c.colour == swatch.colour; });

            if (same != result.end())
                same->swatches.push_back (&swatch);
            else
                result.push_back ({ swatch.colour, toLab (swatch.colour), { &swatch } });
        }

        return result;
    }();

    return all;
}

} // namespace

Lab toLab (juce::Colour colour)
{
    return SRGBToLab::instance() (colour);
}

double deltaE (const Lab& first, const Lab& second)
{
    const cmsCIELab a { first.L, first.a, first.b }, b { second.L, second.a, second.b };
    return cmsCIE2000DeltaE (&a, &b, 1.0, 1.0, 1.0);
}

std::vector<Match> find (juce::Colour colour, int count)
{
    const auto lab = toLab (colour);
    const auto transparent = colour.getAlpha() == 0;
    std::vector<Match> matches;

    for (const auto& candidate : candidates())
    {
        // Transparent entries answer only a transparent colour; in between,
        // alpha is shown but not matched
        if ((candidate.colour.getAlpha() == 0) != transparent)
            continue;

        matches.push_back ({ candidate.swatches, deltaE (lab, candidate.lab) });
    }

    // Stable: where two colours are equally far, the first in the catalogue leads
    std::stable_sort (matches.begin(), matches.end(),
                      [] (const Match& a, const Match& b) { return a.deltaE < b.deltaE; });

    matches.resize (std::min (matches.size(), (size_t) std::max (0, count)));
    return matches;
}

} // namespace NearestColour
