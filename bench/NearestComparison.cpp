/*
 * Runs a fixed grid of colours through three nearest-colour rules and reports how far they
 * disagree. The opaque swatches are copied into one array, which both plain distances search
 * through nearestBy, while the reference answer comes from NearestColour::find. Table rows are
 * gathered during the grid walk and printed afterwards as an evenly spaced sample, followed by the
 * totals.
 */
#include "colour/NearestColour.h"

#include <cmath>
#include <iomanip>
#include <iostream>

// For 16 levels a channel (0, 17, ... 255: 4,096 sRGB colours), the nearest
// opaque entry by CIEDE2000 (what Tintora answers), by Euclidean distance in
// RGB and by CIE76 (Euclidean distance in CIELAB); prints how often the
// answers differ, and a table of colours where RGB distance answers otherwise.
//   tintora_bench_nearest [EXAMPLES]
namespace
{
    using Swatch = ColourCatalogue::Swatch;

    // Linear search that returns a reference into the given array, so the array must hold at least
    // one swatch and stay unchanged while the result is used. The strict comparison lets the
    // earliest swatch win a tie.
    template <typename Distance>
    const Swatch& nearestBy (const juce::Array<Swatch>& swatches, Distance distance)
    {
        const Swatch* best = nullptr;
        double bestDistance = 0;

        for (const auto& s : swatches)
        {
            const auto d = distance (s);

            if (best == nullptr || d < bestDistance)
            {
                best = &s;
                bestDistance = d;
            }
        }

        return *best;
    }
}

int main (int argc, char** argv)
{
    // Text that isn't a number gives 0, which prints the table's heading without rows.
    const int examples = argc > 1 ? std::atoi (argv[1]) : 8;

    juce::Array<Swatch> opaque;

    for (const auto& s : ColourCatalogue::getSwatches())
        if (s.colour.isOpaque())
            opaque.add (s);

    int total = 0, rgbDiffers = 0, cie76Differs = 0;
    juce::StringArray differing;

    for (int r = 0; r < 256; r += 17)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 17)
            {
                const auto colour = juce::Colour ((juce::uint8) r, (juce::uint8) g, (juce::uint8) b);
                const auto lab = NearestColour::toLab (colour);
                const auto matches = NearestColour::find (colour, 1);
                const auto& byDE00 = matches.front().first();

                const auto& byRgb = nearestBy (opaque, [&] (const Swatch& s)
                {
                    // The square root is left out because it wouldn't change which swatch is
                    // nearest.
                    const auto dr = r - s.colour.getRed(), dg = g - s.colour.getGreen(), db = b - s.colour.getBlue();
                    return (double) (dr * dr + dg * dg + db * db);
                });

                const auto& byCie76 = nearestBy (opaque, [&] (const Swatch& s)
                {
                    const auto other = NearestColour::toLab (s.colour);
                    return std::hypot (lab.L - other.L, lab.a - other.a, lab.b - other.b);
                });

                ++total;
                // Answers are compared by colour, so two entries with the same colour but
                // different names count as agreeing.
                rgbDiffers   += byRgb.colour != byDE00.colour ? 1 : 0;
                cie76Differs += byCie76.colour != byDE00.colour ? 1 : 0;

                if (byRgb.colour != byDE00.colour)
                    differing.add ("| `#" + colour.toDisplayString (false).toLowerCase() + "` | " + byDE00.name
                                     + " | " + byRgb.name + " | " + byCie76.name + " |");
            }

    // examples spread evenly over the colours where the answers differ
    std::cout << "| colour | Tintora (CIEDE2000) | RGB distance | CIE76 |\n|---|---|---|---|\n";

    // Integer division spaces the picks: 100 rows and 8 examples give 0, 12, 25, 37, 50, 62, 75
    // and 87. With fewer rows than examples, some repeat.
    for (int i = 0; i < examples && ! differing.isEmpty(); ++i)
        std::cout << differing[i * differing.size() / examples] << "\n";

    std::cout << std::fixed << std::setprecision (1)
              << total << " colours: the nearest by RGB distance differs in " << rgbDiffers << " ("
              << 100.0 * rgbDiffers / total << " %), by CIE76 in " << cie76Differs << " ("
              << 100.0 * cie76Differs / total << " %)\n";
    return 0;
}
