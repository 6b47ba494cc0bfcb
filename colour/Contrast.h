#pragma once

#include "colour/ColourCatalogue.h"

#include <array>
#include <string>
#include <vector>

// WCAG 2.2's contrast ratio between a foreground and a background colour, and
// its verdicts. The same numbers in the window and on the command line.
//
// A translucent foreground is laid over the background first, channel by
// channel in sRGB as browsers blend. A translucent background shows whatever
// is behind it, which the colour alone does not say: it is measured over
// black and over white, and the smaller of the two ratios counts.
namespace Contrast
{
    // WCAG's relative luminance of a colour's RGB (alpha ignored): sRGB
    // linearised with the 0.04045 threshold, weighted 0.2126, 0.7152, 0.0722
    double relativeLuminance (juce::Colour colour);

    struct Measure
    {
        double ratio = 1.0;                     // from 1 to 21, what the verdicts go by
        bool backgroundTranslucent = false;
        double overBlack = 1.0, overWhite = 1.0;    // where the background is translucent
    };

    Measure measure (juce::Colour foreground, juce::Colour background);

    // What the ratio is held against, in order: text at normal size (AA 4.5,
    // AAA 7), large text (AA 3, AAA 4.5), and user-interface parts and
    // graphics (non-text contrast, 3)
    enum class Level { normalAA, normalAAA, largeAA, largeAAA, nonText };
    constexpr std::array<Level, 5> levels { Level::normalAA, Level::normalAAA, Level::largeAA, Level::largeAAA, Level::nonText };

    double threshold (Level level);

    // Compared unrounded: 4.4999 fails AA
    bool passes (double ratio, Level level);

    // "normal AA", "large AAA", "non-text" …
    const char* nameOf (Level level);

    // The ratio to two decimals, cut rather than rounded, so that a ratio
    // shown as 4.50 always passes: 4.4999 is "4.49"
    std::string shown (double ratio);

    // The chart's colours by how well they read on `background`: those that
    // pass `level`, highest ratio first (catalogue order where equal)
    struct Readable
    {
        const ColourCatalogue::Swatch* swatch = nullptr;
        double ratio = 1.0;
    };

    std::vector<Readable> readableOn (juce::Colour background, Level level);

    // Of the chart's colours that pass `level` on `background`, the nearest
    // to `wanted` by CIEDE2000 (the first in the catalogue where equally
    // near); nullptr where none passes
    const ColourCatalogue::Swatch* nearestPassing (juce::Colour wanted, juce::Colour background, Level level);
}
