/*
 * Takes each pair of colours through two routes, the GUI's strip and the command line, and
 * compares the texts they produce. One GUI serves all the pairs in turn, so each selection and
 * background replaces the last, and ending the contrast must clear what the final pair left.
 */
#include "app/CommandLine.h"
#include "chart/ChartLayout.h"
#include "chart/FinderStrip.h"
#include "chart/GUI.h"
#include "colour/ColourCatalogue.h"
#include "colour/ColourText.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

// The window's strip and tintora --contrast give the same figure and the same
// five verdicts for the same pair
TEST (ContrastInTheWindow, TheStripAgreesWithTheCommandLine)
{
    // Includes two translucent backgrounds and a colour on itself.
    const std::pair<const char*, const char*> pairs[]
    {
        { "dodgerblue", "white" }, { "royalblue", "#ffffff" }, { "teal", "white" }, { "yellow", "black" },
        { "black", "#1e90ff80" }, { "dodgerblue", "dodgerblue" }, { "navy", "rgb(255 255 255 / 50%)" },
    };

    GUI gui;

    for (const auto& [name, background] : pairs)
    {
        const auto* swatch = ColourCatalogue::findByName (name);
        ASSERT_NE (swatch, nullptr) << name;
        // Selects by position, so the catalogue's row and column must lead to the same swatch in
        // the chart's layout.
        gui.selectSwatchAt (ChartLayout::swatch (swatch->row, swatch->column).getCentre());
        gui.setContrastBackground (*ColourText::parse (background));
        const auto strip = gui.getFinderStrip()->getResultText().toStdString();

        std::istringstream in;
        std::ostringstream out, err;
        ASSERT_EQ (CommandLine::run ({ "--contrast", name, background }, in, out, err), 0) << err.str();

        // ratio, then "normal AA pass" … "non-text fail"
        juce::StringArray fields;
        // Splits on tabs alone, keeping "normal AA pass" as one field.
        fields.addTokens (juce::String (out.str()).trim(), "\t", {});
        ASSERT_GE (fields.size(), 10) << out.str();

        const auto where = std::string (name) + " on " + background + ": " + strip;
        EXPECT_NE (strip.find (fields[4].toStdString() + ":1"), std::string::npos) << where;

        std::smatch m;
        ASSERT_TRUE (std::regex_search (strip, m, std::regex ("text AA (pass|fail), AAA (pass|fail); large AA (pass|fail), AAA (pass|fail); non-text (pass|fail)")))
            << where;

        // m[0] is the whole match, so verdicts start at m[1]: for i = 3, large AAA, m[4] is
        // compared with fields[8].
        for (size_t i = 0; i < 5; ++i)
            EXPECT_TRUE (fields[5 + (int) i].endsWith (m[i + 1].str())) << where << " / " << fields[5 + (int) i];
    }

    gui.endContrast();
    EXPECT_FALSE (gui.getContrastBackground().has_value());
    EXPECT_FALSE (gui.getFinderStrip()->isVisible());
    EXPECT_EQ (gui.getRingedId(), 0);
}
