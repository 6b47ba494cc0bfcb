#include "chart/GUI.h"

#include <iostream>

// Paints the chart component off-screen, as the window holds it (1200 x 740
// over the window's background), optionally with a drop-down entry chosen,
// and writes it as a PNG. The window tests compare real screenshots with it.
//
//   tintora_render_chart OUTPUT.png [ENTRY_ID]
int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: tintora_render_chart OUTPUT.png [ENTRY_ID]\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;

    GUI gui;
    gui.setSize (1200, 740);

    if (argc > 2)
        if (auto* combo = dynamic_cast<juce::ComboBox*> (gui.getChildComponent (0)))
            combo->setSelectedId (juce::String (argv[2]).getIntValue());

    const auto background = juce::Desktop::getInstance().getDefaultLookAndFeel()
                                .findColour (juce::ResizableWindow::backgroundColourId);

    juce::Image image (juce::Image::ARGB, gui.getWidth(), gui.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (background);
        gui.paintEntireComponent (g, true);
    }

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
