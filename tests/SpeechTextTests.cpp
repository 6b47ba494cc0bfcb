#include "app/MainWindow.h"
#include "chart/ChartLayout.h"
#include "chart/ChartTable.h"
#include "chart/FinderStrip.h"
#include "chart/GUI.h"
#include "colour/ColourCatalogue.h"
#include "colour/Contrast.h"

#include "ChildLookup.h"

#include <gtest/gtest.h>

#include <regex>

// What a screen reader's voice is given, read from JUCE's accessibility
// handlers of the real window: names and descriptions that sound right, not
// the texts the eye reads
namespace
{
    struct SpokenWindow : public testing::Test
    {
        void SetUp() override
        {
            window = std::make_unique<TintoraApplication::MainWindow> ("Tintora");
            gui = dynamic_cast<GUI*> (window->getContentComponent());
            ASSERT_NE (gui, nullptr);
            comboBox = findChild<juce::ComboBox> (*gui);
            ASSERT_NE (comboBox, nullptr);
            table = gui->getChartTable().getAccessibilityHandler();
            ASSERT_NE (table, nullptr);
        }

        const juce::AccessibilityHandler* cell (const ColourCatalogue::Swatch& swatch) const
        {
            return table->getTableInterface()->getCellHandler (swatch.row - 'A', swatch.column - 1);
        }

        const juce::AccessibilityHandler& dropDown() const   { return *comboBox->getAccessibilityHandler(); }

        juce::String dropDownValue() const
        {
            return dropDown().getValueInterface()->getCurrentValueAsString();
        }

        juce::String stripName() const
        {
            return gui->getFinderStrip()->getAccessibilityHandler()->getTitle();
        }

        void select (const char* name)
        {
            const auto* swatch = ColourCatalogue::findByName (name);
            ASSERT_NE (swatch, nullptr) << name;
            gui->selectSwatchAt (ChartLayout::swatch (swatch->row, swatch->column).getCentre());
        }

        const ColourCatalogue::Swatch& selected() const
        {
            return *ColourCatalogue::findById (comboBox->getSelectedId());
        }

        std::unique_ptr<TintoraApplication::MainWindow> window;
        GUI* gui = nullptr;
        juce::ComboBox* comboBox = nullptr;
        juce::AccessibilityHandler* table = nullptr;
    };

    // Tokens that a voice reads as nonsense, and the marks Orca names aloud
    // at its usual punctuation level
    void expectSpeakable (const juce::String& text, const juce::String& where)
    {
        for (const auto* token : { "0x", "#", "\xce\x94", "\xe2\x82\x80", ";", ":", "(", ")", "-", "\"", "\xe2\x80\x9c" })
            EXPECT_FALSE (text.contains (juce::String::fromUTF8 (token))) << where << ": \"" << text << "\" holds " << token;
    }

    void walk (const juce::AccessibilityHandler& handler, const std::function<void (const juce::AccessibilityHandler&)>& visit)
    {
        visit (handler);

        for (auto* child : handler.getChildren())
            walk (*child, visit);
    }
}

// Every cell: its place run together (a lone "A" is read as the article),
// its name, and the numbers of its own colour; nothing a voice mangles
TEST_F (SpokenWindow, EveryCellIsNamedByPlaceNameAndItsColoursNumbers)
{
    const std::regex form (R"(^([A-I])(\d+), (\w+), red (\d+), green (\d+), blue (\d+)(, alpha (\d+))?$)");
    juce::StringArray names;

    for (const auto& swatch : ColourCatalogue::getSwatches())
    {
        const auto* c = cell (swatch);
        ASSERT_NE (c, nullptr);
        const auto name = c->getTitle();
        const auto where = juce::String::charToString ((juce::juce_wchar) swatch.row) + " " + juce::String (swatch.column);
        expectSpeakable (name, where);
        names.add (name);

        std::smatch m;
        const auto text = name.toStdString();
        ASSERT_TRUE (std::regex_match (text, m, form)) << text;
        EXPECT_EQ (m[1].str()[0], swatch.row) << text;
        EXPECT_EQ (std::stoi (m[2]), swatch.column) << text;
        EXPECT_EQ (juce::String (m[3].str()), swatch.name) << text;

        const auto alpha = m[8].matched ? std::stoi (m[8]) : 255;
        EXPECT_EQ (m[7].matched, ! swatch.colour.isOpaque()) << text;
        EXPECT_EQ (juce::Colour ((juce::uint8) std::stoi (m[4]), (juce::uint8) std::stoi (m[5]),
                                 (juce::uint8) std::stoi (m[6]), (juce::uint8) alpha),
                   swatch.colour) << text;

        EXPECT_TRUE (c->getDescription().isEmpty()) << "out of contrast: " << c->getDescription();
    }

    names.removeDuplicates (false);
    EXPECT_EQ (names.size(), (int) ColourCatalogue::getSwatches().size());

    // The rows' headers: "Row A", not a lone letter
    for (int row = 0; row < ChartTable::numRows; ++row)
        EXPECT_EQ (table->getTableInterface()->getRowHandler (row)->getTitle(),
                   "Row " + juce::String::charToString ((juce::juce_wchar) ('A' + row)));

    // The hint, where screen readers look for one
    EXPECT_TRUE (table->getDescription().contains ("Enter selects")) << table->getDescription();
    EXPECT_TRUE (table->getHelp().contains ("Enter selects")) << table->getHelp();
}

// The drop-down keeps its name; its value is the selected cell's words, while
// the box itself still shows the catalogue's entry
TEST_F (SpokenWindow, TheDropDownHasAFixedNameAndTheEntryAsItsValue)
{
    const auto name = dropDown().getTitle();
    EXPECT_TRUE (name.isNotEmpty());
    EXPECT_EQ (dropDownValue(), comboBox->getTextWhenNothingSelected());

    for (const auto* colour : { "dodgerblue", "black", "snow", "transparentBlack", "yellowgreen" })
    {
        select (colour);
        const auto& swatch = selected();
        EXPECT_EQ (swatch.name, colour);
        EXPECT_EQ (dropDown().getTitle(), name) << colour;
        EXPECT_EQ (dropDownValue(), cell (swatch)->getTitle()) << colour;
        EXPECT_NE (dropDownValue(), name);
        expectSpeakable (dropDownValue(), colour);

        // what the box shows is the entry's own text, stray ";" and all
        const auto entry = std::find_if (ColourCatalogue::getEntries().begin(), ColourCatalogue::getEntries().end(),
                                         [&swatch] (const auto& e) { return e.id == swatch.id; });
        EXPECT_EQ (comboBox->getText(), juce::String (entry->text));
    }
}

// In contrast each cell is described by the ratio and verdict the contrast
// code gives its pair; out of it, by nothing
TEST_F (SpokenWindow, InContrastEachCellIsDescribedByItsRatioAndVerdict)
{
    const std::regex form (R"(^(\d+\.\d\d) to 1, (passes AAA|passes AA|fails AA)$)");

    for (const auto background : { juce::Colours::white, juce::Colours::black, juce::Colour (0xff777777),
                                   juce::Colour (0x801e90ff) })
    {
        gui->setContrastBackground (background);

        for (const auto& swatch : ColourCatalogue::getSwatches())
        {
            const auto description = cell (swatch)->getDescription().toStdString();
            std::smatch m;
            ASSERT_TRUE (std::regex_match (description, m, form)) << swatch.name << ": " << description;

            const auto ratio = Contrast::measure (swatch.colour, background).ratio;
            EXPECT_EQ (m[1].str(), Contrast::shown (ratio)) << swatch.name;
            const auto verdict = m[2].str();
            EXPECT_EQ (verdict == "passes AAA", Contrast::passes (ratio, Contrast::Level::normalAAA)) << description;
            EXPECT_EQ (verdict != "fails AA", Contrast::passes (ratio, Contrast::Level::normalAA)) << description;
        }
    }

    gui->endContrast();

    for (const auto& swatch : ColourCatalogue::getSwatches())
        EXPECT_TRUE (cell (swatch)->getDescription().isEmpty()) << swatch.name;
}

// A verdict is said with the colours' names first; N's verdict names the
// colour N chose
TEST_F (SpokenWindow, AVerdictStartsWithTheColoursNames)
{
    struct Case { const char* foreground; juce::Colour background; const char* backgroundSaid; };
    const Case cases[]
    {
        { "royalblue",  juce::Colours::white,   "white" },
        { "dodgerblue", juce::Colours::black,   "black" },
        { "silver",     juce::Colour (0xff123456), "red 18, green 52, blue 86" },
    };

    for (const auto& c : cases)
    {
        select (c.foreground);
        gui->setContrastBackground (c.background);
        const auto ratio = Contrast::measure (selected().colour, c.background).ratio;
        const auto said = stripName();
        EXPECT_TRUE (said.startsWith (juce::String (c.foreground) + " on " + c.backgroundSaid + ", "
                                        + Contrast::shown (ratio) + " to 1, ")) << said;
        expectSpeakable (said, c.foreground);
        gui->endContrast();
    }

    // N on a colour that fails AA on white: the verdict names the one chosen
    select ("silver");
    gui->setContrastBackground (juce::Colours::white);
    ASSERT_TRUE (gui->selectNearestPassing (false));
    const auto& chosen = selected();
    EXPECT_NE (chosen.name, "silver");
    EXPECT_TRUE (stripName().startsWith (chosen.name + " on white, ")) << stripName();
    EXPECT_TRUE (Contrast::passes (Contrast::measure (chosen.colour, juce::Colours::white).ratio, Contrast::Level::normalAA));
}

// The finder's answer and each of its offers can be reached with Tab, after
// the link; each is named, an offer's press selects its entry, and nothing
// focusable in the window is left unnamed
TEST_F (SpokenWindow, TheStripAndItsOffersAreNamedStopsOfTheKeyboard)
{
    const auto tabOrder = [this]
    {
        return juce::KeyboardFocusTraverser().getAllComponents (gui);
    };

    const auto everyFocusableIsNamed = [this] (const char* when)
    {
        walk (*window->getAccessibilityHandler(), [when] (const juce::AccessibilityHandler& h)
        {
            if (h.getCurrentState().isFocusable())
            {
                EXPECT_TRUE (h.getTitle().isNotEmpty()) << when << ": a focusable " << (int) h.getRole() << " has no name";
            }
        });
    };

    everyFocusableIsNamed ("at rest");
    gui->openFinderEntry();
    auto* strip = gui->getFinderStrip();
    ASSERT_NE (strip, nullptr);
    auto* entry = findChild<juce::TextEditor> (*strip);
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->getAccessibilityHandler()->getTitle(), "Colour to find");
    everyFocusableIsNamed ("with the entry open");

    for (const auto* text : { "#1e90ff", "#3080c0", "0x804080" })     // an answer, runners-up, alpha left out
    {
        ASSERT_TRUE (gui->findColour (juce::String (text)));
        everyFocusableIsNamed (text);
        expectSpeakable (stripName(), text);

        const auto order = tabOrder();
        const auto at = [&order] (juce::Component* c) { return std::find (order.begin(), order.end(), c) - order.begin(); };
        const auto offers = strip->getOffers();
        ASSERT_FALSE (offers.empty()) << text;
        EXPECT_LT (at (&gui->getChartTable()), at (strip));
        EXPECT_LT (at (strip), (long) order.size()) << "the strip is not in the Tab order";

        for (auto* offer : offers)
        {
            EXPECT_LT (at (strip), at (offer)) << text;
            EXPECT_LT (at (offer), (long) order.size()) << text;
            auto* handler = offer->getAccessibilityHandler();
            EXPECT_TRUE (handler->getCurrentState().isFocusable());
            expectSpeakable (handler->getTitle(), text);
        }

        // The press of each offer selects the colour it names
        for (size_t i = 0; i < strip->getOffers().size(); ++i)
        {
            auto* handler = strip->getOffers()[i]->getAccessibilityHandler();
            const auto offered = handler->getTitle();
            ASSERT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
            EXPECT_TRUE (offered.startsWith (selected().name + ",") || offered.startsWith (selected().name + " or "))
                << offered << " selected " << selected().name;
        }
    }

    // Closed, the strip is no stop at all
    gui->closeFinder();
    const auto order = tabOrder();
    EXPECT_EQ (std::find (order.begin(), order.end(), strip), order.end());
}
