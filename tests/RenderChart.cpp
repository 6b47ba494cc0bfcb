#include "WindowRender.h"

#include "chart/ChartLayout.h"
#include "colour/ColourCatalogue.h"

#include <iostream>

// What the window tests hold the screen to, from the program's own code:
//
//   tintora_render_chart OUTPUT.png [ENTRY_ID [SCALE]]
//       the chart component painted off-screen as the window holds it,
//       optionally with a drop-down entry chosen and at another scale
//   tintora_render_chart --list-row OUTPUT.png
//       one highlighted row of the drop-down's list, as its look paints it
//   tintora_render_chart --swatches
//       every swatch, a line each: entry id, row, column, x, y, width, height
//       (points, from the layout the chart picture is drawn from) and name
namespace
{
    bool writePng (const juce::Image& image, const char* path)
    {
        juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (path));
        output.deleteFile();
        juce::FileOutputStream stream (output);
        juce::PNGImageFormat png;

        if (stream.openedOk() && png.writeImageToStream (image, stream))
            return true;

        std::cerr << "could not write " << path << "\n";
        return false;
    }

    juce::ComboBox& comboOf (GUI& gui)
    {
        return *dynamic_cast<juce::ComboBox*> (gui.getChildComponent (0));
    }

    int renderChart (int argc, char** argv)
    {
        GUI gui;

        if (argc > 2)
            comboOf (gui).setSelectedId (juce::String (argv[2]).getIntValue());

        const auto scale = argc > 3 ? juce::String (argv[3]).getFloatValue() : 1.0f;

        if (scale <= 0.0f || scale > 4.0f)
        {
            std::cerr << "SCALE must be above 0 and at most 4\n";
            return 2;
        }

        return writePng (paintAsInWindow (gui, scale), argv[1]) ? 0 : 1;
    }

    // The list's window background, then a highlighted entry over it, both
    // from the drop-down's look (the list borrows it), at the list's width
    int renderListRow (const char* path)
    {
        GUI gui;
        auto& combo = comboOf (gui);
        auto& look = combo.getLookAndFeel();
        const juce::Rectangle<int> row (combo.getWidth(), combo.getHeight());

        juce::Image image (juce::Image::ARGB, row.getWidth(), row.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        look.drawPopupMenuBackground (g, row.getWidth(), row.getHeight());
        look.drawPopupMenuItem (g, row, false, true, true, true, false, combo.getItemText (0), {}, nullptr, nullptr);
        return writePng (image, path) ? 0 : 1;
    }

    int listSwatches()
    {
        for (const auto& s : ColourCatalogue::getSwatches())
        {
            const auto area = ChartLayout::swatch (s.row, s.column);
            std::cout << s.id << ' ' << s.row << ' ' << s.column << ' ' << area.getX() << ' ' << area.getY()
                      << ' ' << area.getWidth() << ' ' << area.getHeight() << ' ' << s.name << '\n';
        }

        return 0;
    }
}

int main (int argc, char** argv)
{
    const juce::String first (argc > 1 ? argv[1] : "");

    if (first == "--swatches" && argc == 2)
        return listSwatches();

    juce::ScopedJuceInitialiser_GUI juce;

    if (first == "--list-row" && argc == 3)
        return renderListRow (argv[2]);

    if (argc >= 2 && argc <= 4 && ! first.startsWith ("--"))
        return renderChart (argc, argv);

    std::cerr << "usage: tintora_render_chart OUTPUT.png [ENTRY_ID [SCALE]]\n"
                 "       tintora_render_chart --list-row OUTPUT.png\n"
                 "       tintora_render_chart --swatches\n";
    return 2;
}
