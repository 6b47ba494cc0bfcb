#include "ChartPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

// Draws the project's pictures.
//   tintora_chart_tool chart OUTPUT.png          the 1200 x 700 chart
//   tintora_chart_tool chart@2x OUTPUT.png       the same chart at 2400 x 1400
//   tintora_chart_tool icon OUTPUT.png [SIZE]    the application icon, SIZE x SIZE (default 150)
int main (int argc, char** argv)
{
    const juce::String what (argc >= 3 ? argv[1] : "");
    const auto iconSize = (what == "icon" && argc == 4) ? juce::String (argv[3]).getIntValue() : 150;

    const bool valid = ((what == "chart" || what == "chart@2x") && argc == 3)
                    || (what == "icon" && (argc == 3 || (argc == 4 && juce::String (argv[3]).containsOnly ("0123456789")
                                                          && iconSize >= 16 && iconSize <= 1024)));

    if (! valid)
    {
        std::cerr << "usage: tintora_chart_tool chart OUTPUT.png\n"
                     "       tintora_chart_tool chart@2x OUTPUT.png\n"
                     "       tintora_chart_tool icon OUTPUT.png [SIZE 16..1024]\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;   // fonts come from JUCE's desktop layer

    const auto picture = what == "chart"    ? drawChartPicture (1)
                       : what == "chart@2x" ? drawChartPicture (2)
                                            : drawIconPicture (iconSize);

    if (! writePng (argv[2], picture))
    {
        std::cerr << "could not write " << argv[2] << "\n";
        return 1;
    }

    return 0;
}
