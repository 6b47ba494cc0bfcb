/*
 * Works out how well a foreground reads on a background and picks chart colours by the result.
 * measure flattens both colours to opaque RGB, turns each into a luminance and divides the two;
 * passes holds that ratio against a level's threshold. readableOn and nearestPassing put each
 * catalogue swatch through the same two steps, then sort by ratio or choose by colour distance. No
 * state is kept here between calls, and the swatch pointers returned point into the catalogue's
 * own list.
 */
#include "colour/Contrast.h"

#include "colour/NearestColour.h"

#include <algorithm>
#include <cmath>

namespace Contrast
{
namespace
{

struct Rgb
{
    double r = 0, g = 0, b = 0;     // sRGB, 0 to 1, not linearised
};

Rgb rgbOf (juce::Colour colour)
{
    return { colour.getRed() / 255.0, colour.getGreen() / 255.0, colour.getBlue() / 255.0 };
}

// `top` with opacity `alpha` laid over `under`
Rgb over (Rgb top, double alpha, Rgb under)
{
    // The two weights add up to 1, so channels stay within 0 to 1: white at alpha 0.5 over black
    // gives 0.5 in each.
    return { top.r * alpha + under.r * (1.0 - alpha),
             top.g * alpha + under.g * (1.0 - alpha),
             top.b * alpha + under.b * (1.0 - alpha) };
}

double linear (double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow ((channel + 0.055) / 1.055, 2.4);
}

double luminance (Rgb c)
{
    return 0.2126 * linear (c.r) + 0.7152 * linear (c.g) + 0.0722 * linear (c.b);
}

double ratioOf (double first, double second)
{
    // Larger over smaller, so swapping the colours changes nothing. The 0.05 keeps black from
    // dividing by zero: white on black is 1.05 / 0.05 = 21.
    return (std::max (first, second) + 0.05) / (std::min (first, second) + 0.05);
}

// The ratio with the background standing on `behind`
double ratioOver (juce::Colour foreground, juce::Colour background, Rgb behind)
{
    // The background has to be flattened first, because the text is both blended onto the result
    // and compared with it.
    const auto ground = over (rgbOf (background), background.getAlpha() / 255.0, behind);
    const auto text = over (rgbOf (foreground), foreground.getAlpha() / 255.0, ground);
    return ratioOf (luminance (text), luminance (ground));
}

} // namespace

double relativeLuminance (juce::Colour colour)
{
    return luminance (rgbOf (colour));
}

Measure measure (juce::Colour foreground, juce::Colour background)
{
    Measure result;

    if (background.isOpaque())
    {
        // At full opacity whatever lies behind has weight 0, so the black that {} stands for has
        // no effect on the ratio.
        result.ratio = ratioOver (foreground, background, {});
        result.overBlack = result.overWhite = result.ratio;
        return result;
    }

    result.backgroundTranslucent = true;
    result.overBlack = ratioOver (foreground, background, { 0, 0, 0 });
    result.overWhite = ratioOver (foreground, background, { 1, 1, 1 });
    result.ratio = std::min (result.overBlack, result.overWhite);
    return result;
}

double threshold (Level level)
{
    switch (level)
    {
        case Level::normalAA:   return 4.5;
        case Level::normalAAA:  return 7.0;
        case Level::largeAA:    return 3.0;
        case Level::largeAAA:   return 4.5;
        case Level::nonText:    return 3.0;
    }

    // Reached only by a value outside the enumerators; 21 is the highest ratio there is.
    return 21.0;
}

bool passes (double ratio, Level level)
{
    return ratio >= threshold (level);
}

const char* nameOf (Level level)
{
    switch (level)
    {
        case Level::normalAA:   return "normal AA";
        case Level::normalAAA:  return "normal AAA";
        case Level::largeAA:    return "large AA";
        case Level::largeAAA:   return "large AAA";
        case Level::nonText:    return "non-text";
    }

    return "";
}

std::string shown (double ratio)
{
    // Hundredths counted down; never more than the ratio itself, even where
    // the multiplication rounds up, so that what is shown passes whenever
    // the shown figure does
    auto hundredths = (long) std::floor (ratio * 100.0);

    if ((double) hundredths / 100.0 > ratio)
        --hundredths;

    // The remainder needs its leading zero: 405 splits into 4 and 5, which must read "4.05", not
    // "4.5".
    const auto whole = hundredths / 100, rest = hundredths % 100;
    return std::to_string (whole) + "." + (rest < 10 ? "0" : "") + std::to_string (rest);
}

std::vector<Readable> readableOn (juce::Colour background, Level level)
{
    std::vector<Readable> result;

    for (const auto& swatch : ColourCatalogue::getSwatches())
    {
        const auto ratio = measure (swatch.colour, background).ratio;

        if (passes (ratio, level))
            result.push_back ({ &swatch, ratio });
    }

    std::stable_sort (result.begin(), result.end(), [] (const Readable& a, const Readable& b) { return a.ratio > b.ratio; });
    return result;
}

const ColourCatalogue::Swatch* nearestPassing (juce::Colour wanted, juce::Colour background, Level level)
{
    const auto lab = NearestColour::toLab (wanted);
    const ColourCatalogue::Swatch* nearest = nullptr;
    double nearestDistance = 0;

    for (const auto& swatch : ColourCatalogue::getSwatches())
    {
        // Filtered before measuring distance, so a closer colour that fails the level can't
        // displace one that passes.
        if (! passes (measure (swatch.colour, background).ratio, level))
            continue;

        const auto distance = NearestColour::deltaE (lab, NearestColour::toLab (swatch.colour));

        // The null test lets the first passing swatch in whatever its distance; the strict < then
        // keeps the earlier one on a tie.
        if (nearest == nullptr || distance < nearestDistance)
        {
            nearest = &swatch;
            nearestDistance = distance;
        }
    }

    return nearest;
}

} // namespace Contrast
