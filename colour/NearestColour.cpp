#include "colour/NearestColour.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <tuple>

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
// value and chroma, worked out once
struct Candidate
{
    juce::Colour colour;
    Lab lab;
    double chroma = 0;      // C*ab
    std::vector<const ColourCatalogue::Swatch*> swatches;
};

struct Candidates
{
    std::vector<Candidate> all;         // in the catalogue's order

    // The opaque ones by lightness: where each is in `all`, and its L, a and
    // b side by side, for the loops over them
    std::vector<size_t> byL;
    std::vector<double> sortedL, sortedA, sortedB;
};

const Candidates& candidates()
{
    static const Candidates result = []
    {
        Candidates c;

        for (const auto& swatch : ColourCatalogue::getSwatches())
        {
            auto same = std::find_if (c.all.begin(), c.all.end(),
                                      [&] (const Candidate& other) { return other.colour == swatch.colour; });

            if (same != c.all.end())
            {
                same->swatches.push_back (&swatch);
                continue;
            }

            const auto lab = toLab (swatch.colour);
            c.all.push_back ({ swatch.colour, lab, std::hypot (lab.a, lab.b), { &swatch } });

            if (swatch.colour.getAlpha() != 0)
                c.byL.push_back (c.all.size() - 1);
        }

        std::stable_sort (c.byL.begin(), c.byL.end(),
                          [&] (size_t x, size_t y) { return c.all[x].lab.L < c.all[y].lab.L; });

        for (const auto index : c.byL)
        {
            c.sortedL.push_back (c.all[index].lab.L);
            c.sortedA.push_back (c.all[index].lab.a);
            c.sortedB.push_back (c.all[index].lab.b);
        }

        return c;
    }();

    return result;
}

//==============================================================================
// sin (60 deg): the rotation term's |sin (2 dtheta)| at its largest, for any hue
constexpr double largestRotation = 0.8660254037844387;

// SL, CIEDE2000's weighting of a lightness difference, for a pair
double lightnessWeight (double firstL, double secondL)
{
    const auto meanL = (firstL + secondL) / 2.0 - 50.0;
    return 1.0 + 0.015 * meanL * meanL / std::sqrt (20.0 + meanL * meanL);
}

// A lower bound of CIEDE2000 for a pair, from the terms of the formula that
// cost no trigonometry, so that most candidates need no exact distance.
// G, a', C', SL and SC are the formula's own; with x = dC'/SC, y = dH'/SH:
//   dE00^2 = (dL/SL)^2 + x^2 + y^2 + RT x y
//   dH'^2 = d'^2 - dC'^2, where d' is the distance in the a'b' plane
//   SH = 1 + 0.015 C' T <= 1 + 0.015 C' largestT
//   |RT| = |sin (2 dtheta)| 2 sqrt (C'^7 / (C'^7 + 25^7)), |sin (2 dtheta)| <= sin (60 deg)
// and x^2 + y^2 - |RT| x y, for y at least its bound, is least at
// y = max (bound, |RT| x / 2). `dL` is the pair's dL/SL, worked out once.
double lowerBound (const Lab& x, double chromaX, const Candidate& y, double dL)
{
    constexpr double pow25To7 = 6103515625.0;
    const auto power7 = [] (double v) { const auto v2 = v * v; return v2 * v2 * v2 * v; };

    const auto meanC7 = power7 ((chromaX + y.chroma) / 2.0);
    const auto g = 0.5 * (1.0 - std::sqrt (meanC7 / (meanC7 + pow25To7)));
    const auto aX = x.a * (1.0 + g), aY = y.lab.a * (1.0 + g);
    const auto primeCX = std::sqrt (aX * aX + x.b * x.b), primeCY = std::sqrt (aY * aY + y.lab.b * y.lab.b);
    const auto meanPrimeC = (primeCX + primeCY) / 2.0;
    const auto meanPrimeC7 = power7 (meanPrimeC);

    // Both in the upper half of the a*b* plane: the mean hue is too, where
    // T is smaller and the rotation term all but vanishes
    const auto upperHalf = x.b >= 0.0 && y.lab.b >= 0.0;
    const auto sc = 1.0 + 0.045 * meanPrimeC;
    const auto largestSH = 1.0 + 0.015 * meanPrimeC * (upperHalf ? largestTUpperHalf : largestT);
    const auto largestRT = 2.0 * (upperHalf ? largestRotationUpperHalf : largestRotation)
                             * std::sqrt (meanPrimeC7 / (meanPrimeC7 + pow25To7));

    const auto dC = primeCX - primeCY;
    const auto dPrime2 = (aX - aY) * (aX - aY) + (x.b - y.lab.b) * (x.b - y.lab.b);
    const auto chromaTerm = std::abs (dC) / sc;
    const auto hueTerm = std::max (std::sqrt (std::max (0.0, dPrime2 - dC * dC)) / largestSH,
                                   largestRT * chromaTerm / 2.0);

    const auto rest = chromaTerm * chromaTerm + hueTerm * hueTerm - largestRT * chromaTerm * hueTerm;
    return std::sqrt (dL * dL + std::max (0.0, rest));
}

// The first term of the bound: dL/SL
double weightedLightnessDifference (const Lab& x, const Lab& y)
{
    return (x.L - y.L) / lightnessWeight (x.L, y.L);
}

// A looser bound that needs neither G nor C': with x and y as above,
//   x^2 + y^2 - |RT| x y >= (1 - |RT| / 2) (x^2 + y^2)
//   x^2 + y^2 >= (dC'^2 + dH'^2) / SC^2 = d'^2 / SC^2, since SH <= SC (T < 3)
//   d' >= the a*b* distance, as a' = a (1 + G) with G >= 0
//   SC <= 1 + 0.045 x 0.75 (C1 + C2), as C' <= 1.5 C
// Where both colours have b* >= 0 the rotation term all but vanishes and
// this rules out most colours for a fraction of the cost of the other.
double cheapBound (const Lab& x, double chromaX, const Candidate& y, double dL)
{
    const auto da = x.a - y.lab.a, db = x.b - y.lab.b;
    const auto largestSC = 1.0 + 0.03375 * (chromaX + y.chroma);
    const auto rotationFactor = 1.0 - (x.b >= 0.0 && y.lab.b >= 0.0 ? largestRotationUpperHalf : largestRotation);
    return std::sqrt (dL * dL + rotationFactor * (da * da + db * db) / (largestSC * largestSC));
}

// SL at its largest, where the pair's mean lightness is 0 or 100: every
// pair's distance is at least its lightness difference over this
const double largestSL = lightnessWeight (0.0, 0.0) + 1.0e-6;

// Where a bound only just reaches the last answer kept, the exact distance
// is worked out anyway: rounding must never drop an answer
constexpr double boundMargin = 1.0e-9;

// The answers from (distance, index in `all`) pairs, in the order given
std::vector<Match> matchesOf (const Candidates& c, const std::pair<double, size_t>* pairs, size_t count)
{
    std::vector<Match> result;
    result.reserve (count);

    for (size_t i = 0; i < count; ++i)
        result.push_back ({ &c.all[pairs[i].second].swatches, pairs[i].first });

    return result;
}

// The `count` nearest kept so far, at most eight: sorted by distance, then
// by index, as a stable sort of all of them would order them
class Nearest
{
public:
    static constexpr size_t mostKept = 8;

    explicit Nearest (size_t countToKeep) : count (std::min (countToKeep, mostKept)) {}

    // The distance an offer must beat: none until `count` are kept
    double worstKept() const    { return worst; }

    void offer (double distance, size_t index)
    {
        const auto offered = std::make_pair (distance, index);

        if (distance > worst || count == 0 || (numKept == count && ! (offered < kept[numKept - 1])))
            return;

        // Kept in place, without an allocation
        auto place = std::min (numKept, count - 1);

        for (; place > 0 && offered < kept[place - 1]; --place)
            kept[place] = kept[place - 1];

        kept[place] = offered;
        numKept = std::min (numKept + 1, count);

        if (numKept == count)
            worst = kept[numKept - 1].first;
    }

    size_t size() const                                          { return numKept; }
    const std::pair<double, size_t>& operator[] (size_t i) const  { return kept[i]; }

    std::vector<Match> matches (const Candidates& c) const       { return matchesOf (c, kept.data(), numKept); }

private:
    size_t count, numKept = 0;
    double worst = std::numeric_limits<double>::infinity();
    std::array<std::pair<double, size_t>, mostKept> kept;
};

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

std::vector<Match> findExhaustively (juce::Colour colour, int count)
{
    const auto& c = candidates();
    const auto lab = toLab (colour);
    const auto transparent = colour.getAlpha() == 0;

    // Every distance, then the `count` least of them in the order that
    // Nearest keeps: by distance, then by catalogue order
    std::vector<std::pair<double, size_t>> all;
    all.reserve (c.all.size());

    for (size_t i = 0; i < c.all.size(); ++i)
    {
        // Transparent entries answer only a transparent colour; in between,
        // alpha is shown but not matched
        if ((c.all[i].colour.getAlpha() == 0) == transparent)
            all.emplace_back (deltaE (lab, c.all[i].lab), i);
    }

    const auto numWanted = std::min (all.size(), (size_t) std::max (0, count));
    std::partial_sort (all.begin(), all.begin() + (std::ptrdiff_t) numWanted, all.end());

    return matchesOf (c, all.data(), numWanted);
}

std::vector<Match> find (juce::Colour colour, int count)
{
    // A few of the nearest among the opaque colours: most of them are ruled
    // out by a bound without working out their distance. Otherwise, all.
    if (colour.getAlpha() == 0 || count <= 0 || (size_t) count > Nearest::mostKept)
        return findExhaustively (colour, count);

    const auto& c = candidates();
    const auto lab = toLab (colour);
    const auto chroma = std::hypot (lab.a, lab.b);
    Nearest nearest ((size_t) count);

    // First guesses: the `count` nearest in plain CIELAB distance, which are
    // cheap to find and seldom far off, so that the bound rules out most of
    // the rest at once. Sought outwards from the colour's lightness until the
    // lightness difference alone is further than every guess kept.
    const auto numOpaque = c.byL.size();
    const auto start = (size_t) (std::lower_bound (c.sortedL.begin(), c.sortedL.end(), lab.L) - c.sortedL.begin());
    Nearest guesses ((size_t) count);   // (squared distance, place in byL)

    for (size_t up = start, down = start;;)
    {
        const auto upDL = up < numOpaque ? c.sortedL[up] - lab.L : std::numeric_limits<double>::infinity();
        const auto downDL = down > 0 ? lab.L - c.sortedL[down - 1] : std::numeric_limits<double>::infinity();
        const auto takeUp = upDL <= downDL;
        const auto dL = takeUp ? upDL : downDL;

        if (! (dL * dL < guesses.worstKept()))
            break;

        const auto k = takeUp ? up++ : --down;
        const auto da = lab.a - c.sortedA[k], db = lab.b - c.sortedB[k];
        guesses.offer (dL * dL + da * da + db * db, k);
    }

    std::array<bool, ColourCatalogue::numEntries> done {};

    for (size_t g = 0; g < guesses.size(); ++g)
    {
        const auto index = c.byL[guesses[g].second];
        nearest.offer (deltaE (lab, c.all[index].lab), index);
        done[index] = true;
    }

    // Every other colour near enough in lightness to beat the guesses, kept
    // where its bound does too; then the distances, lowest bound first, until
    // the next bound is beyond the answers kept
    const auto limit = nearest.worstKept() + boundMargin;
    // SL grows with the pair's mean lightness's distance from 50, so within
    // the widest reach it is largest at that reach's mean furthest from 50
    const auto widestReach = limit * largestSL;
    const auto furthestMean = lab.L >= 50.0 ? lab.L + widestReach / 2.0 : lab.L - widestReach / 2.0;
    const auto reach = limit * (lightnessWeight (furthestMean, furthestMean) + 1.0e-9);
    auto i = (size_t) (std::lower_bound (c.sortedL.begin(), c.sortedL.end(), lab.L - reach) - c.sortedL.begin());

    struct InReach
    {
        double bound;
        size_t index;
        bool operator< (const InReach& other) const  { return std::tie (bound, index) < std::tie (other.bound, other.index); }
    };

    std::array<InReach, ColourCatalogue::numEntries> inReach;     // left unset: filled as far as used
    size_t numInReach = 0;

    for (; i < numOpaque && c.sortedL[i] <= lab.L + reach; ++i)
    {
        const auto index = c.byL[i];

        if (done[index])
            continue;

        // The lightness term alone, then the cheap bound, then the finer one
        const auto dL = weightedLightnessDifference (lab, c.all[index].lab);

        if (std::abs (dL) > limit || cheapBound (lab, chroma, c.all[index], dL) > limit)
            continue;

        const auto bound = lowerBound (lab, chroma, c.all[index], dL);

        if (bound <= limit)
            inReach[numInReach++] = { bound, index };
    }

    std::sort (inReach.begin(), inReach.begin() + (std::ptrdiff_t) numInReach);

    for (size_t k = 0; k < numInReach && inReach[k].bound <= nearest.worstKept() + boundMargin; ++k)
        nearest.offer (deltaE (lab, c.all[inReach[k].index].lab), inReach[k].index);

    return nearest.matches (c);
}

} // namespace NearestColour
