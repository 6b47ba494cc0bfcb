#include "app/MainWindow.h"
#include "chart/ChartLayout.h"
#include "chart/ChartTable.h"
#include "chart/FinderStrip.h"
#include "chart/GUI.h"
#include "chart/SpokenText.h"
#include "chart/SwatchLocator.h"
#include "colour/ColourCatalogue.h"

#include "ChildLookup.h"

#include <gtest/gtest.h>

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

// What a screen reader is given, read in-process from JUCE's accessibility
// handlers of the real window (the platform bridges only translate these)
namespace
{
    using juce::AccessibilityRole;

    struct AccessibleWindow : public testing::Test
    {
        void SetUp() override
        {
            window = std::make_unique<TintoraApplication::MainWindow> ("Tintora");
            gui = dynamic_cast<GUI*> (window->getContentComponent());
            ASSERT_NE (gui, nullptr);
            root = window->getAccessibilityHandler();
            ASSERT_NE (root, nullptr);
            table = gui->getChartTable().getAccessibilityHandler();
            ASSERT_NE (table, nullptr);
        }

        // The keyboard reaches a window only once the window manager has
        // made it active
        bool activateWindow()
        {
            window->toFront (true);

            for (auto end = juce::Time::getMillisecondCounter() + 10000;
                 ! window->isActiveWindow() && juce::Time::getMillisecondCounter() < end;)
            {
                if (! juce::dispatchNextMessageOnSystemQueue (true))
                    juce::Thread::sleep (10);
            }

            return window->isActiveWindow();
        }

        const juce::AccessibilityHandler* cell (char row, int column) const
        {
            return table->getTableInterface()->getCellHandler (row - 'A', column - 1);
        }

        int selectedId() const
        {
            return findChild<juce::ComboBox> (*gui)->getSelectedId();
        }

        static juce::String entryText (int id)
        {
            for (const auto& entry : ColourCatalogue::getEntries())
                if (entry.id == id)
                    return entry.text;

            return {};
        }

        std::unique_ptr<TintoraApplication::MainWindow> window;
        GUI* gui = nullptr;
        juce::AccessibilityHandler* root = nullptr;
        juce::AccessibilityHandler* table = nullptr;
    };
}

// The window's children in reading order: the drop-down, the chart, the link
// (and the strip once there is an answer), each with its role and name
TEST_F (AccessibleWindow, TheWindowReadsDropDownChartLinkStrip)
{
    EXPECT_EQ (root->getRole(), AccessibilityRole::window);
    EXPECT_EQ (root->getTitle(), "Tintora");

    const auto roles = [this]
    {
        std::vector<AccessibilityRole> r;

        for (auto* child : root->getChildren())
            r.push_back (child->getRole());

        return r;
    };

    EXPECT_EQ (roles(), (std::vector<AccessibilityRole> { AccessibilityRole::comboBox, AccessibilityRole::table,
                                                          AccessibilityRole::hyperlink }));

    const auto children = root->getChildren();
    ASSERT_EQ (children.size(), 3u);
    EXPECT_EQ (children[0]->getTitle(), "JUCE colour");
    EXPECT_EQ (children[1]->getTitle(), "Colour chart");
    EXPECT_EQ (children[2]->getTitle(), "KESTRAVO");
    EXPECT_TRUE (children[2]->getActions().contains (juce::AccessibilityActionType::press));

    for (auto* child : children)
        EXPECT_EQ (child->getParent(), root);

    // After a find, the strip with the answer as its name
    gui->findColour ("#1e90ff");
    const auto withStrip = root->getChildren();
    ASSERT_GE (withStrip.size(), 4u);
    EXPECT_EQ (withStrip[3]->getRole(), AccessibilityRole::staticText);

    // then the strip's offers, each a button named
    for (size_t i = 4; i < withStrip.size(); ++i)
    {
        EXPECT_EQ (withStrip[i]->getRole(), AccessibilityRole::button);
        EXPECT_TRUE (withStrip[i]->getTitle().isNotEmpty());
    }

    EXPECT_TRUE (withStrip[3]->getTitle().contains ("dodgerblue")) << withStrip[3]->getTitle();
    EXPECT_EQ (withStrip[0]->getValueInterface()->getCurrentValueAsString(), cell ('C', 10)->getTitle());

    gui->findColour ("no colour at all");
    EXPECT_TRUE (withStrip[3]->getTitle().containsIgnoreCase ("not a colour")) << withStrip[3]->getTitle();
}

// 9 rows by 17 columns; every swatch a cell named as its entry, where it
// stands; rows named by letter, columns by number; row I ends after 7
TEST_F (AccessibleWindow, TheChartIsATableOfNamedCells)
{
    const auto* shape = table->getTableInterface();
    ASSERT_NE (shape, nullptr);
    EXPECT_EQ (shape->getNumRows(), 9);
    EXPECT_EQ (shape->getNumColumns(), 17);

    EXPECT_EQ (cell ('C', 10)->getTitle(), "C10, dodgerblue, red 30, green 144, blue 255");

    int cells = 0;

    for (int row = 0; row < 9; ++row)
    {
        const auto* rowHandler = shape->getRowHandler (row);
        ASSERT_NE (rowHandler, nullptr);
        EXPECT_EQ (rowHandler->getRole(), AccessibilityRole::row);
        EXPECT_EQ (rowHandler->getTitle(), "Row " + juce::String::charToString ((juce::juce_wchar) ('A' + row)));
        EXPECT_EQ (rowHandler->getParent(), table);

        for (int column = 0; column < 17; ++column)
        {
            const auto* c = shape->getCellHandler (row, column);

            if (row == 8 && column >= 7)
            {
                EXPECT_EQ (c, nullptr) << "I " << column + 1;
                continue;
            }

            ASSERT_NE (c, nullptr) << row << " " << column;
            ++cells;
            // the swatch under the cell
            const auto centre = gui->getLocalPoint (nullptr, c->getComponent().getScreenBounds().getCentre());
            const auto* swatch = ColourCatalogue::findById (SwatchLocator::idAt (centre));
            ASSERT_NE (swatch, nullptr);
            EXPECT_EQ (swatch->row - 'A', row);
            EXPECT_EQ (swatch->column - 1, column);
            EXPECT_EQ (c->getTitle(), SpokenText::swatch (*swatch));
            EXPECT_EQ (c->getRole(), AccessibilityRole::cell);
            EXPECT_EQ (c->getParent(), rowHandler);
            EXPECT_EQ (c->getCellInterface()->getTableHandler(), table);
            EXPECT_EQ (shape->getRowSpan (*c)->begin, row);
            EXPECT_EQ (shape->getColumnSpan (*c)->begin, column);
            EXPECT_TRUE (c->getActions().contains (juce::AccessibilityActionType::press));

            // where a screen reader's pointer finds it: on its swatch
            EXPECT_EQ (c->getComponent().getScreenBounds(),
                       gui->localAreaToGlobal (ChartLayout::swatch (swatch->row, swatch->column)));
        }

        EXPECT_EQ ((int) rowHandler->getChildren().size(), row == 8 ? 7 : 17);
    }

    EXPECT_EQ (cells, (int) ColourCatalogue::getSwatches().size());

    const auto* header = shape->getHeaderHandler();
    ASSERT_NE (header, nullptr);
    EXPECT_EQ (header->getRole(), AccessibilityRole::tableHeader);
    const auto columns = header->getChildren();
    ASSERT_EQ (columns.size(), 17u);

    for (size_t i = 0; i < columns.size(); ++i)
        EXPECT_EQ (columns[i]->getTitle(), juce::String (i + 1));
}

// A cell's press selects its swatch as a click does; only the selected cell
// says it is selected
TEST_F (AccessibleWindow, PressingACellSelectsItsSwatch)
{
    EXPECT_FALSE (cell ('C', 10)->getCurrentState().isSelected());
    ASSERT_TRUE (cell ('C', 10)->getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_EQ (entryText (selectedId()), "C 10 dodgerblue (0xff1e90ff)");
    EXPECT_TRUE (cell ('C', 10)->getCurrentState().isSelected());
    EXPECT_TRUE (cell ('C', 10)->getCurrentState().isSelectable());

    gui->selectSwatchAt (ChartLayout::swatch ('I', 7).getCentre());
    EXPECT_FALSE (cell ('C', 10)->getCurrentState().isSelected());
    EXPECT_TRUE (cell ('I', 7)->getCurrentState().isSelected());
}

// The keys of a grid, from a start to where the focus ends; the focused
// cell is the screen reader's focus, and Enter selects it
TEST_F (AccessibleWindow, TheKeyboardMovesThroughTheChart)
{
    using juce::KeyPress;
    auto& chart = gui->getChartTable();
    ASSERT_TRUE (activateWindow());
    chart.grabKeyboardFocus();
    ASSERT_TRUE (chart.hasKeyboardFocus (false));
    EXPECT_EQ (chart.getFocusedId(), ColourCatalogue::findById (1)->id);   // A 1, nothing selected

    struct Case { const char* from; KeyPress key; const char* to; };
    const auto ctrl = juce::ModifierKeys::commandModifier;
    const Case cases[]
    {
        { "A 1",  KeyPress (KeyPress::rightKey),            "A 2"  },
        { "A 1",  KeyPress (KeyPress::leftKey),             "A 1"  },   // at the edge: stays
        { "A 5",  KeyPress (KeyPress::upKey),               "A 5"  },
        { "C 10", KeyPress (KeyPress::downKey),             "D 10" },
        { "H 10", KeyPress (KeyPress::downKey),             "H 10" },   // row I has no 10
        { "H 7",  KeyPress (KeyPress::downKey),             "I 7"  },
        { "C 10", KeyPress (KeyPress::homeKey),             "C 1"  },
        { "C 10", KeyPress (KeyPress::endKey),              "C 17" },
        { "I 2",  KeyPress (KeyPress::endKey),              "I 7"  },
        { "E 4",  KeyPress (KeyPress::homeKey, ctrl, 0),    "A 1"  },
        { "E 4",  KeyPress (KeyPress::endKey, ctrl, 0),     "I 7"  },
        { "E 4",  KeyPress (KeyPress::pageUpKey),           "A 4"  },
        { "E 4",  KeyPress (KeyPress::pageDownKey),         "I 4"  },
        { "E 12", KeyPress (KeyPress::pageDownKey),         "H 12" },
    };

    const auto idOf = [] (const juce::String& where)
    {
        for (const auto& swatch : ColourCatalogue::getSwatches())
            if (juce::String::charToString ((juce::juce_wchar) swatch.row) + " " + juce::String (swatch.column) == where)
                return swatch.id;

        return 0;
    };

    for (const auto& c : cases)
    {
        chart.moveFocusTo (idOf (c.from));
        ASSERT_EQ (chart.getFocusedId(), idOf (c.from)) << c.from;
        EXPECT_TRUE (chart.keyPressed (c.key)) << c.key.getTextDescription();
        EXPECT_EQ (chart.getFocusedId(), idOf (c.to)) << c.from << " + " << c.key.getTextDescription();
        const auto* to = ColourCatalogue::findById (idOf (c.to));
        EXPECT_TRUE (cell (to->row, to->column)->getCurrentState().isFocused()) << c.to;
    }

    // Enter and Space select, as a click does; keys the chart doesn't use go on
    chart.moveFocusTo (idOf ("C 10"));
    EXPECT_TRUE (chart.keyPressed (KeyPress (KeyPress::returnKey)));
    EXPECT_EQ (entryText (selectedId()), "C 10 dodgerblue (0xff1e90ff)");
    chart.moveFocusTo (idOf ("B 3"));
    EXPECT_TRUE (chart.keyPressed (KeyPress (KeyPress::spaceKey)));
    EXPECT_EQ (selectedId(), idOf ("B 3"));
    EXPECT_FALSE (chart.keyPressed (KeyPress ('v', ctrl, 0)));
    EXPECT_FALSE (chart.keyPressed (KeyPress (KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0)));
}

// The focus mark shows only while the chart has the keyboard: at rest, and
// once the keyboard has gone on, the picture is the one it always was
TEST_F (AccessibleWindow, TheFocusMarkShowsOnlyWithTheKeyboard)
{
    const auto snapshot = [this] { return gui->createComponentSnapshot (gui->getLocalBounds(), true, 1.0f); };
    const auto atRest = snapshot();

    ASSERT_TRUE (activateWindow());
    auto& chart = gui->getChartTable();
    chart.grabKeyboardFocus();
    chart.moveFocusTo (ColourCatalogue::findByName ("dodgerblue")->id);
    const auto focused = snapshot();

    const auto mark = SwatchLocator::areaOf (chart.getFocusedId());
    int changedInside = 0, changedOutside = 0;

    for (int y = 0; y < atRest.getHeight(); ++y)
        for (int x = 0; x < atRest.getWidth(); ++x)
            if (atRest.getPixelAt (x, y) != focused.getPixelAt (x, y))
                ++(mark.contains (x, y) ? changedInside : changedOutside);

    EXPECT_GT (changedInside, 50);
    EXPECT_EQ (changedOutside, 0);

    findChild<juce::ComboBox> (*gui)->grabKeyboardFocus();
    ASSERT_FALSE (chart.hasKeyboardFocus (false));
    const auto after = snapshot();

    for (int y = 0; y < atRest.getHeight(); ++y)
        for (int x = 0; x < atRest.getWidth(); ++x)
            ASSERT_EQ (atRest.getPixelAt (x, y), after.getPixelAt (x, y)) << x << "," << y;
}

//==============================================================================
// The pieces of text the Linux bridge gives a screen reader (GetTextAtOffset
// and its kin), and what it says a change inserted and deleted; the bridge's
// own file, compiled here as it is into JUCE
#include <juce_linux_AccessibilityText.cpp>

namespace
{
    using juce::AtspiText;
    using Boundary = AtspiText::Boundary;

    struct PieceCase
    {
        const char* text;
        const char* which;      // at, before, after
        int offset;
        Boundary boundary;
        const char* expected;
        int start, end;
    };

    AtspiText::Piece pieceFor (const PieceCase& c)
    {
        const juce::String text (c.text), which (c.which);

        if (which == "before")  return AtspiText::before (text, c.offset, c.boundary);
        if (which == "after")   return AtspiText::after (text, c.offset, c.boundary);
        return AtspiText::at (text, c.offset, c.boundary);
    }
}

// Lines, which the finder's one-line entry cannot show, and the edges: an
// empty text, a line break at the end, offsets outside the text
TEST (AtspiTextPieces, LinesWordsAndEdges)
{
    const PieceCase cases[] =
    {
        { "one\ntwo\nthree", "at",     5, Boundary::lineStart, "two\n",    4,  8 },
        { "one\ntwo\nthree", "at",     5, Boundary::lineEnd,   "\ntwo",    3,  7 },
        { "one\ntwo\nthree", "before", 5, Boundary::lineStart, "one\n",    0,  4 },
        { "one\ntwo\nthree", "after",  5, Boundary::lineStart, "three",    8, 13 },
        { "one\ntwo\nthree", "at",    13, Boundary::lineStart, "three",    8, 13 },
        { "one\n",           "at",     4, Boundary::lineStart, "",         4,  4 },
        { "one\n",           "at",     1, Boundary::lineStart, "one\n",    0,  4 },
        { "",                "at",     0, Boundary::wordStart, "",         0,  0 },
        { "",                "at",     0, Boundary::character, "",         0,  0 },
        { "rgb(30 144 255)", "at",     5, Boundary::wordStart, "30 ",      4,  7 },
        { "rgb(30 144 255)", "at",     1, Boundary::wordEnd,   "rgb",      0,  3 },
        { "Stop. Go! Now?",  "at",     7, Boundary::sentenceStart, "Go! ", 6, 10 },
        { "Stop. Go! Now?",  "after",  7, Boundary::sentenceEnd, " Now?", 9, 14 },
        { "abc",             "at",    -1, Boundary::lineStart, "",         0,  0 },
        { "abc",             "after",  9, Boundary::character, "",         3,  3 },
    };

    for (const auto& c : cases)
    {
        const auto piece = pieceFor (c);
        EXPECT_EQ (piece.text, juce::String (c.expected)) << c.which << " " << c.offset << " in \"" << c.text << "\"";
        EXPECT_EQ (piece.start, c.start) << c.which << " " << c.offset << " in \"" << c.text << "\"";
        EXPECT_EQ (piece.end, c.end) << c.which << " " << c.offset << " in \"" << c.text << "\"";
    }
}

// A change told as what went and what came, at one offset: typing, deleting,
// a paste over a selection, a text set anew
TEST (AtspiTextPieces, ChangesAreOneDeleteAndOneInsertAtMost)
{
    struct Case { const char* before; const char* after; int offset; const char* removed; const char* inserted; };

    const Case cases[] =
    {
        { "",        "a",       0, "",        "a" },
        { "dodger",  "dodgerb", 6, "",        "b" },
        { "dodgerb", "dodger",  6, "b",       "" },
        { "aXXb",    "aYb",     1, "XX",      "Y" },
        { "#fff",    "#ffffff", 4, "",        "fff" },
        { "blue",    "blue",    4, "",        "" },
        { "abc",     "",        0, "abc",     "" },
    };

    for (const auto& c : cases)
    {
        const auto change = AtspiText::changeBetween (c.before, c.after);
        EXPECT_EQ (change.offset, c.offset) << c.before << " -> " << c.after;
        EXPECT_EQ (change.removed, juce::String (c.removed)) << c.before << " -> " << c.after;
        EXPECT_EQ (change.inserted, juce::String (c.inserted)) << c.before << " -> " << c.after;

        // what the change says, done to the old text, gives the new one
        const juce::String before (c.before);
        EXPECT_EQ (before.substring (0, change.offset) + change.inserted + before.substring (change.offset + change.removed.length()),
                   juce::String (c.after));
    }
}
