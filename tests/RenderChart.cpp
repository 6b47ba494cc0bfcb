#include "WindowRender.h"

#include <iostream>

// Paints the chart component off-screen, as the window holds it, optionally
// with a drop-down entry chosen and at another scale, and writes it as a PNG.
// The window tests compare real screenshots with it.
//
//   tintora_render_chart OUTPUT.png [ENTRY_ID [SCALE]]
int main (int argc, char** argv)
{
    if (argc < 2 || argc > 4)
    {
        std::cerr << "usage: tintora_render_chart OUTPUT.png [ENTRY_ID [SCALE]]\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;

    GUI gui;

    if (argc > 2)
        if (auto* combo = dynamic_cast<juce::ComboBox*> (gui.getChildComponent (0)))
            combo->setSelectedId (juce::String (argv[2]).getIntValue());

    const auto scale = argc > 3 ? juce::String (argv[3]).getFloatValue() : 1.0f;

    if (scale <= 0.0f || scale > 4.0f)
    {
        std::cerr << "SCALE must be above 0 and at most 4\n";
        return 2;
    }

    const auto image = paintAsInWindow (gui, scale);

    juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    output.deleteFile();
    juce::FileOutputStream stream (output);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "could not write " << argv[1] << "\n";
        return 1;
    }

    return 0;
}
