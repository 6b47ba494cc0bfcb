#include "ChartPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

// Draws the project's pictures.
//   tintora_chart_tool chart OUTPUT.png     the 1200 x 700 chart
int main (int argc, char** argv)
{
    if (argc != 3 || juce::String (argv[1]) != "chart")
    {
        std::cerr << "usage: tintora_chart_tool chart OUTPUT.png\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;   // fonts come from JUCE's desktop layer

    if (! writePng (argv[2], drawChartPicture()))
    {
        std::cerr << "could not write " << argv[2] << "\n";
        return 1;
    }

    return 0;
}
