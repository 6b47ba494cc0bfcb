/*
 * Drives a GUI in-process through finds, key presses, clicks and pick mode, then checks what each
 * leaves in the drop-down's selection, the ringed id, the strip's text and the painted pixels.
 * Expected ids are looked up by name in ColourCatalogue, and pictures are compared by painting
 * twice and counting the pixels that differ. Every test builds its own GUI, so no state passes
 * between them. The strip is null until the first find, so findColour has to come before any read
 * through getFinderStrip.
 */
#include "chart/ChartLayout.h"
#include "chart/FinderStrip.h"
#include "chart/GUI.h"
#include "chart/SwatchLocator.h"
#include "ClickAt.h"
#include "PixelDifference.h"
#include "WindowRender.h"

#include <gtest/gtest.h>

namespace
{
    // Searches direct children by type and takes the first ComboBox; one nested deeper would not
    // be found.
    juce::ComboBox& comboOf (GUI& gui)
    {
        for (auto* child : gui.getChildren())
            if (auto* combo = dynamic_cast<juce::ComboBox*> (child))
                return *combo;

        throw std::runtime_error ("no drop-down");
    }

    int idNamed (const char* name)
    {
        for (const auto& swatch : ColourCatalogue::getSwatches())
            if (swatch.name == name)
                return swatch.id;

        // 0 is also what a ComboBox reports with nothing selected, so pass only names the
        // catalogue holds.
        return 0;
    }
}

// A find selects and rings the nearest entry and shows the strip; Escape
// takes the strip and the ring away again and leaves every pixel as at rest
TEST (ColourFinder, FindsSelectsRingsAndEscapeLeavesThePictureAtRest)
{
    GUI gui;
    GUI reference;
    // The find will change the drop-down too, so the reference carries the same selection;
    // otherwise its text would count as a difference.
    comboOf (reference).setSelectedId (idNamed ("dodgerblue"), juce::dontSendNotification);
    const auto atRest = paintAsInWindow (reference);

    EXPECT_EQ (gui.getFinderStrip(), nullptr) << "the strip is made at the first find, not at start-up";
    // Near but not exact: lightness 56% at full saturation spans 0.12 to 1, so red is 31, green
    // 143 and blue 255, #1f8fff against dodgerblue's #1e90ff.
    EXPECT_TRUE (gui.findColour ("hsl(210 100% 56%)"));
    EXPECT_EQ (comboOf (gui).getSelectedId(), idNamed ("dodgerblue"));
    EXPECT_EQ (gui.getRingedId(), idNamed ("dodgerblue"));
    ASSERT_NE (gui.getFinderStrip(), nullptr);
    EXPECT_TRUE (gui.getFinderStrip()->isVisible());
    EXPECT_TRUE (gui.getFinderStrip()->getResultText().contains ("#1f8fff"));
    EXPECT_TRUE (gui.getFinderStrip()->getResultText().contains ("dodgerblue (C 10)"));

    const auto found = paintAsInWindow (gui);
    const auto ring = ChartLayout::swatch ('C', 10);
    PixelDifference::Options onlyTheRingAndStrip;
    int elsewhere = 0;
    // Counts differing pixels outside both the ring's swatch and the strip, whose rows start at y
    // == height.
    onlyTheRingAndStrip.onDifference = [&] (int x, int y, juce::uint32, juce::uint32)
    {
        if (! ring.contains (x, y) && y < ChartLayout::height)
            ++elsewhere;
    };
    // This call fills elsewhere, so it must run before the next check; over 100 differences also
    // proves the two pictures are not simply identical.
    EXPECT_GT (PixelDifference::count (found, atRest, onlyTheRingAndStrip), 100);
    EXPECT_EQ (elsewhere, 0) << "a find changed the chart outside the ring";

    EXPECT_TRUE (gui.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (gui.getRingedId(), 0);
    EXPECT_EQ (PixelDifference::count (paintAsInWindow (gui), atRest), 0);
    EXPECT_EQ (comboOf (gui).getSelectedId(), idNamed ("dodgerblue")) << "Escape keeps the selection";
}

// Text that holds no colour says so in the strip and changes nothing else
TEST (ColourFinder, TextThatIsNoColourChangesOnlyTheStrip)
{
    GUI gui;
    // A good find first makes the strip and leaves a selection and ring that the failed finds
    // could disturb.
    gui.findColour ("#b22222");
    const auto before = paintAsInWindow (gui);

    // The last has a colour's form but a red beyond 255; the check after the loop relies on it
    // being last.
    for (const auto* text : { "no colour here", "", "rgb(300, 0, 0)" })
    {
        EXPECT_FALSE (gui.findColour (text)) << text;
        EXPECT_EQ (comboOf (gui).getSelectedId(), idNamed ("firebrick")) << text;
        EXPECT_EQ (gui.getRingedId(), idNamed ("firebrick")) << text;
        EXPECT_TRUE (gui.getFinderStrip()->getResultText().startsWith ("Not a colour")) << text;

        const auto after = paintAsInWindow (gui);
        PixelDifference::Options aboveTheStrip;
        aboveTheStrip.skip = [] (int, int y) { return y >= ChartLayout::height; };
        EXPECT_EQ (PixelDifference::count (after, before, aboveTheStrip), 0) << text;
    }

    // it shows what it read
    EXPECT_TRUE (gui.getFinderStrip()->getResultText().contains (juce::String::fromUTF8 ("\xe2\x80\x9c" "rgb(300, 0, 0)")));
}

// Entries that share a colour are one answer, named together; "exact" at 0
TEST (ColourFinder, TheStripNamesEveryEntryOfTheColourAndTheRunnersUp)
{
    GUI gui;
    gui.findColour ("juce::Colours::cyan");
    const auto text = gui.getFinderStrip()->getResultText();
    EXPECT_EQ (comboOf (gui).getSelectedId(), idNamed ("aqua"));
    EXPECT_TRUE (text.contains ("aqua = cyan (A 5)")) << text;
    EXPECT_TRUE (text.contains ("exact")) << text;
    EXPECT_TRUE (text.contains ("then:")) << text;

    gui.findColour ("#1e90ff80");
    // The alpha is read from the last two digits, 0x80 = 128, and reported apart from the colour.
    EXPECT_TRUE (gui.getFinderStrip()->getResultText().contains ("#1e90ff, alpha 128"));
}

// The eyedropper's part in the chart: I asks for a pick (only where the
// program offers one), a pick is answered as a paste is, and while one runs
// the chart's own clicks and keys do nothing
TEST (ColourFinder, TheEyedropperIsAskedForAndAnsweredAsAPaste)
{
    GUI gui;
    gui.setBounds (0, 0, 1200, 740);
    const juce::KeyPress i ('i');

    EXPECT_FALSE (gui.keyPressed (i)) << "no eyedropper, no key for it";

    int asked = 0;
    gui.onPickFromScreen = [&asked] { ++asked; };
    EXPECT_TRUE (gui.keyPressed (i));
    EXPECT_EQ (asked, 1);

    gui.setPicking (true);
    const auto red = ChartLayout::swatch ('G', 15).getCentre();
    gui.mouseDown (clickAt (gui, red));
    EXPECT_EQ (comboOf (gui).getSelectedId(), 0) << "a click during a pick is the pick's";
    // The key is still consumed during a pick, though the callback is not run again.
    EXPECT_TRUE (gui.keyPressed (i));
    EXPECT_EQ (asked, 1) << "I during a pick starts no other";

    gui.setPicking (false);
    // Green and blue are each one above firebrick's #b22222, so this too needs the nearest match.
    gui.findColour (juce::Colour (0xffb22323));
    EXPECT_EQ (comboOf (gui).getSelectedId(), idNamed ("firebrick"));
    EXPECT_EQ (gui.getRingedId(), idNamed ("firebrick"));
    EXPECT_TRUE (gui.getFinderStrip()->getResultText().contains ("firebrick"));

    gui.showMessage ("Cannot pick from the screen: no desktop portal is running");
    EXPECT_EQ (gui.getFinderStrip()->getResultText(), "Cannot pick from the screen: no desktop portal is running");
}
