/*
 * Holds the chart's layout, the catalogue, the hit test, the copy texts and the GUI's clicks to
 * one another. Points on the picture go to SwatchLocator::idAt, which gives a catalogue id, or 0
 * where there is no swatch, and findById leads from an id back to its entry. The committed picture
 * is read too, so the layout must match real pixels. The last test sends clicks through the GUI
 * and reads the outcome from its drop-down.
 */
#include "chart/ChartLayout.h"
#include "colour/CopyFormats.h"
#include "chart/GUI.h"
#include "chart/SwatchLocator.h"
#include "PngFile.h"

#include "ChildLookup.h"
#include "ClickAt.h"

#include <gtest/gtest.h>

namespace
{
    using namespace ChartLayout;

    const ColourCatalogue::Swatch& swatchNamed (const juce::String& name)
    {
        if (const auto* s = ColourCatalogue::findByName (name))
            return *s;

        // The function returns a reference, so a missing name cannot come back as null. GoogleTest
        // reports the exception as a failure of the running test.
        throw std::runtime_error ("no swatch " + name.toStdString());
    }


}

// Every swatch, from the catalogue and the layout: its centre and its four
// corner pixels find it, and the committed picture shows its colour there.
TEST (SwatchLocator, FindsEverySwatchWhereThePictureShowsIt)
{
    RgbaImage picture;
    PngHeader header;
    ASSERT_TRUE (readPng (TINTORA_CHART_PNG, picture, header));

    const auto swatches = ColourCatalogue::getSwatches();
    // An exact count keeps the loop below from passing on an empty or shortened catalogue.
    ASSERT_EQ (swatches.size(), 143);

    for (const auto& s : swatches)
    {
        // The cast makes the row print as its letter; the trace then names the swatch in any
        // failure of this pass.
        SCOPED_TRACE (juce::String::charToString ((juce::juce_wchar) s.row) + " " + juce::String (s.column));
        const auto area = swatch (s.row, s.column);

        // getRight() and getBottom() lie one past the last pixel, hence the steps back by 1 to
        // reach pixels inside the swatch.
        for (const auto p : { area.getCentre(), area.getTopLeft(), area.getTopRight() - juce::Point<int> (1, 0),
                              area.getBottomLeft() - juce::Point<int> (0, 1), area.getBottomRight() - juce::Point<int> (1, 1) })
            EXPECT_EQ (SwatchLocator::idAt (p), s.id) << p.toString();

        const auto centre = area.getCentre();
        // A transparent entry has no visible colour of its own, so the picture carries a
        // placeholder value there: one for A 1, another for A 2.
        const auto expected = s.colour.isOpaque() ? s.colour.getARGB()
                                                  : (s.row == 'A' && s.column == 1 ? placeholderA1 : placeholderA2);
        EXPECT_EQ (picture.argbAt (centre.x, centre.y), expected);

        // ASSERT ends the test on null, before the next line dereferences the result.
        ASSERT_NE (ColourCatalogue::findById (s.id), nullptr);
        EXPECT_EQ (ColourCatalogue::findById (s.id)->name, s.name);
    }
}

TEST (SwatchLocator, FindsNothingOutsideTheSwatches)
{
    // Columns are indexed from 0, so c[0] is column 1 and c[16] is column 17. A span's last pixel
    // still belongs to it, which makes last + 1 the first pixel outside.
    const auto& c = columns;
    const auto& r = rows;

    const std::pair<const char*, juce::Point<int>> elsewhere[] =
    {
        { "gap between columns 1 and 2",   { c[0].last + 1, row ('C').swatches.first + 10 } },
        { "gap between rows A and B",      { c[4].first + 10, r[0].swatches.last + 5 } },
        { "column numbers above row D",    { c[3].first + 20, row ('D').numbers.first + 5 } },
        { "row letter E",                  { rowLetterX.first + 5, row ('E').swatches.first + 20 } },
        { "left of column 1",              { c[0].first - 1, row ('A').swatches.first + 20 } },
        { "right of column 17",            { c[16].last + 1, row ('A').swatches.first + 20 } },
        { "row I past its seventh swatch", swatch ('I', 8).getCentre() },
        { "below row I, by the link",      { 60, 660 } },
        { "side panel",                    { 1000, 300 } },
        { "logo",                          logoArea.getCentre() },
        { "top band",                      { 400, 10 } },
        { "bottom band",                   { 400, 690 } },
        { "strip below the picture",       { 600, 720 } },
    };

    for (const auto& [name, point] : elsewhere)
        EXPECT_EQ (SwatchLocator::idAt (point), 0) << name;

    EXPECT_EQ (ColourCatalogue::findById (18), nullptr) << "a separator has no swatch";
    EXPECT_EQ (ColourCatalogue::findById (999), nullptr);
}

TEST (CopyFormats, OfferCodeValueAndWebColourForPlainAndTranslucentEntries)
{
    // The texts stand in the order CopyFormats::all returns them. The web form has six digits for
    // an opaque colour; otherwise alpha follows at the end, so 0x00ffffff becomes #ffffff00.
    const std::pair<const char*, juce::StringArray> cases[] =
    {
        { "dodgerblue",       { "juce::Colours::dodgerblue", "juce::Colour (0xff1e90ff)", "0xff1e90ff", "#1e90ff" } },
        { "black",            { "juce::Colours::black", "juce::Colour (0xff000000)", "0xff000000", "#000000" } },
        { "snow",             { "juce::Colours::snow", "juce::Colour (0xfffffafa)", "0xfffffafa", "#fffafa" } },
        { "transparentBlack", { "juce::Colours::transparentBlack", "juce::Colour (0x00000000)", "0x00000000", "#00000000" } },
        { "transparentWhite", { "juce::Colours::transparentWhite", "juce::Colour (0x00ffffff)", "0x00ffffff", "#ffffff00" } },
    };

    for (const auto& [name, texts] : cases)
    {
        EXPECT_EQ (CopyFormats::all (swatchNamed (name)), texts) << name;
        EXPECT_EQ (CopyFormats::asCode (swatchNamed (name)), texts[0]) << name;
    }
}

TEST (ChartClicks, ASwatchSelectsItsEntryAndElsewhereChangesNothing)
{
    GUI gui;
    gui.setSize (1200, 740);
    // The drop-down is found by type among the GUI's children, so the test reads the selection as
    // the user sees it.
    auto* combo = findChild<juce::ComboBox> (gui);
    ASSERT_NE (combo, nullptr);

    EXPECT_FALSE (gui.copySelectionAsCode()) << "nothing selected, nothing to copy";

    gui.mouseDown (clickAt (gui, swatch ('C', 10).getCentre(), juce::ModifierKeys::leftButtonModifier));
    // Ids run through the rows with one separator after each seventeen swatches: two rows take 2 x
    // 18 = 36 ids, and column 10 of row C gets 36 + 10 = 46.
    EXPECT_EQ (combo->getSelectedId(), 46);
    EXPECT_EQ (combo->getText(), "C 10 dodgerblue (0xff1e90ff)");

    // A point in the side panel, one in the gap after column 10 and one in the strip below the
    // picture: the earlier selection must survive them.
    for (const auto p : { juce::Point<int> (1000, 300), juce::Point<int> (columns[9].last + 1, 200), juce::Point<int> (600, 720) })
    {
        gui.mouseDown (clickAt (gui, p, juce::ModifierKeys::leftButtonModifier));
        EXPECT_EQ (combo->getSelectedId(), 46) << p.toString();
    }

    // the placeholders are swatches too
    EXPECT_EQ (gui.selectSwatchAt (swatch ('A', 2).getCentre()), 2);
    EXPECT_EQ (combo->getText(), "A 2 transparentWhite (0x00ffffff)");
}
