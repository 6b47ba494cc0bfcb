#include "colour/ColourCatalogue.h"
#include "colour/NearestColour.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

// The floor of what matching costs done the plain way: for each colour of a
// file (one #rrggbb a line), Little CMS's sRGB -> CIELAB and its CIEDE2000
// to every opaque colour of the chart, keeping the nearest, in-process (no
// process start, no reading or writing of answers). Prints colours a second.
//   tintora_bench_lcms_floor FILE
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: tintora_bench_lcms_floor FILE\n";
        return 2;
    }

    std::vector<juce::Colour> colours;
    std::ifstream file (argv[1]);

    for (std::string line; std::getline (file, line);)
        if (line.size() == 7 && line[0] == '#')
            colours.push_back (juce::Colour (0xff000000u | (juce::uint32) std::stoul (line.substr (1), nullptr, 16)));

    std::vector<NearestColour::Lab> chart;

    for (const auto& swatch : ColourCatalogue::getSwatches())
        if (swatch.colour.isOpaque())
            chart.push_back (NearestColour::toLab (swatch.colour));

    const auto start = std::chrono::steady_clock::now();
    double sum = 0;

    for (const auto colour : colours)
    {
        const auto lab = NearestColour::toLab (colour);
        double nearest = 1.0e9;

        for (const auto& other : chart)
            nearest = std::min (nearest, NearestColour::deltaE (lab, other));

        sum += nearest;
    }

    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf ("%.0f\n", (double) colours.size() / seconds.count());
    return sum < 0 ? 1 : 0;     // the sum keeps the work from being optimised away
}
