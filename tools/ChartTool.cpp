#include "ChartPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

// Draws the project's pictures.
//   tintora_chart_tool chart OUTPUT.png     the 1200 x 700 chart
//   tintora_chart_tool icon OUTPUT.png      the 150 x 150 application icon
int main (int argc, char** argv)
{
    const juce::String what (argc == 3 ? argv[1] : "");

    if (what != "chart" && what != "icon")
    {
        std::cerr << "usage: tintora_chart_tool chart|icon OUTPUT.png\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;   // fonts come from JUCE's desktop layer

    if (! writePng (argv[2], what == "chart" ? drawChartPicture() : drawIconPicture()))
    {
        std::cerr << "could not write " << argv[2] << "\n";
        return 1;
    }

    return 0;
}
