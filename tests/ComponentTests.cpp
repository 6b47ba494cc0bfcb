/*
 * Builds a GUI and checks its children from outside: what they are and where they sit, what the
 * drop-down lists and shows, which look-and-feel is in use, and where the link points. The fixture
 * finds the drop-down and the link before each test body, which then works through plain pointers
 * into the GUI the fixture holds. The lifetime test stands apart, making and destroying a GUI of
 * its own for each id it tries.
 */
#include "chart/ChartTable.h"
#include "chart/GUI.h"
#include "colour/ColourCatalogue.h"

#include "BuildInfo.h"

#include "ChildLookup.h"

#include <gtest/gtest.h>

namespace
{
    // A missing child fails the test that needs it, not the whole run
    struct ChartComponent : public testing::Test
    {
        // GoogleTest makes a new fixture for each test, so a selection or resize in one never
        // reaches the next. A fatal failure here skips the test body, which is why the bodies use
        // both pointers unchecked.
        void SetUp() override
        {
            combo = findChild<juce::ComboBox> (gui);
            link = findChild<juce::HyperlinkButton> (gui);
            ASSERT_NE (combo, nullptr) << "the component has no drop-down";
            ASSERT_NE (link, nullptr) << "the component has no link";
        }

        // The pointers below lead to children of this object, so they must not be used after it or
        // deleted through.
        GUI gui;
        juce::ComboBox* combo = nullptr;
        juce::HyperlinkButton* link = nullptr;
    };
}

TEST_F (ChartComponent, HasExactlyTheDropDownAndTheLinkAtTheirPlaces)
{
    // and the chart's table for the keyboard and screen readers, which
    // paints nothing of its own and lets every click through to the chart
    ASSERT_EQ (gui.getNumChildComponents(), 3);
    EXPECT_EQ (gui.getChildComponent (0), combo);
    EXPECT_EQ (gui.getChildComponent (1), link);
    auto* table = dynamic_cast<ChartTable*> (gui.getChildComponent (2));
    ASSERT_NE (table, nullptr);
    EXPECT_EQ (table->getBounds(), ChartTable::areaInChart());
    EXPECT_FALSE (table->isOpaque());
    // Both start as true, so the check below fails unless the call clears them.
    bool clicks = true, childClicks = true;
    table->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks);
    EXPECT_EQ (table->getNumChildComponents(), 0);      // its cells: once a screen reader asks

    EXPECT_EQ (gui.getWidth(), 1200);
    EXPECT_EQ (gui.getHeight(), 700);
    EXPECT_EQ (combo->getBounds(), juce::Rectangle<int> (832, 40, 280, 24));
    EXPECT_EQ (link->getBounds(), juce::Rectangle<int> (8, 656, 128, 24));
    EXPECT_TRUE (combo->isVisible());
    EXPECT_TRUE (link->isVisible());

    // The window holds the component taller than it asks for; nothing moves.
    gui.setSize (1200, 740);
    EXPECT_EQ (combo->getBounds(), juce::Rectangle<int> (832, 40, 280, 24));
    EXPECT_EQ (link->getBounds(), juce::Rectangle<int> (8, 656, 128, 24));
}

TEST_F (ChartComponent, DropDownIsAFixedChoiceListStartingWithItsPlaceholder)
{
    EXPECT_EQ (combo->getName(), "new combo box");
    EXPECT_FALSE (combo->isTextEditable());
    EXPECT_EQ (combo->getJustificationType().getFlags(), juce::Justification::centredLeft);
    EXPECT_EQ (combo->getTextWhenNothingSelected(), "Tintora Name & Value");
    EXPECT_EQ (combo->getTextWhenNoChoicesAvailable(), "(no choices)");
    // JUCE reports id 0 for no selection. The placeholder is only painted, so the text stays
    // empty.
    EXPECT_EQ (combo->getSelectedId(), 0);
    EXPECT_EQ (combo->getText(), "");
}

TEST_F (ChartComponent, DropDownListsTheWholeCatalogueInOrder)
{
    const auto& entries = ColourCatalogue::getEntries();
    // Has to stop the test on a mismatch, since the loop indexes the entries by the drop-down's
    // count.
    ASSERT_EQ (combo->getNumItems(), (int) entries.size());

    for (int i = 0; i < combo->getNumItems(); ++i)
    {
        EXPECT_EQ (combo->getItemId (i), entries[(size_t) i].id);
        EXPECT_EQ (combo->getItemText (i), juce::String (entries[(size_t) i].text));
        // Takes the item's id, where the two calls above take its index.
        EXPECT_TRUE (combo->isItemEnabled (entries[(size_t) i].id));
    }
}

TEST_F (ChartComponent, ChoosingAnyEntryShowsExactlyItsText)
{
    struct Case { int id; const char* text; };

    // The rows of dashes are entries with ids of their own: choosing 18 must show its dashes and
    // leave 18 selected.
    const Case cases[] =
    {
        {   1, "A 1 transparentBlack (0)" },
        {  10, "A 10 black (0xff000000);" },
        {  18, "--------------------------------------" },
        {  46, "C 10 dodgerblue (0xff1e90ff)" },
        { 126, "-------------------------------------" },
        { 151, "I 7 yellowgreen (0xff9acd32)" },
    };

    for (const auto& c : cases)
    {
        // Synchronous, so listeners have run before the checks without a message loop.
        combo->setSelectedId (c.id, juce::sendNotificationSync);
        EXPECT_EQ (combo->getText(), c.text);
        EXPECT_EQ (combo->getSelectedId(), c.id);
    }

    // The selection changes nothing else.
    EXPECT_EQ (gui.getNumChildComponents(), 3);
    EXPECT_EQ (combo->getBounds(), juce::Rectangle<int> (832, 40, 280, 24));
    EXPECT_EQ (combo->getNumItems(), 151);
}

TEST_F (ChartComponent, OnlyTheDropDownUsesTheFirstGenerationLook)
{
    auto* look = dynamic_cast<mylaf*> (&combo->getLookAndFeel());
    ASSERT_NE (look, nullptr);

    EXPECT_NE (dynamic_cast<juce::LookAndFeel_V1*> (look), nullptr);
    EXPECT_EQ (look->findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xff222222));
    EXPECT_EQ (look->findColour (juce::ComboBox::arrowColourId),      juce::Colour (0xfff5f5f5));
    EXPECT_EQ (look->findColour (juce::ComboBox::buttonColourId),     juce::Colour (0xfff5f5f5));
    EXPECT_EQ (look->findColour (juce::ComboBox::textColourId),       juce::Colour (0xfff5f5f5));

    // Set on the look-and-feel, not on the drop-down itself.
    EXPECT_FALSE (combo->isColourSpecified (juce::ComboBox::backgroundColourId));
    EXPECT_FALSE (combo->isColourSpecified (juce::ComboBox::textColourId));
    // A component asks its look-and-feel for a colour it does not specify itself, so this value
    // arrives from there.
    EXPECT_EQ (combo->findColour (juce::ComboBox::textColourId), juce::Colour (0xfff5f5f5));

    auto& defaultLook = juce::Desktop::getInstance().getDefaultLookAndFeel();
    // Compared by address: a look set on the whole component would be inherited by the link, and
    // both checks would fail.
    EXPECT_EQ (&gui.getLookAndFeel(), &defaultLook);
    EXPECT_EQ (&link->getLookAndFeel(), &defaultLook);
    // Without this, making the drop-down's look the desktop default would still satisfy the two
    // address checks.
    EXPECT_EQ (dynamic_cast<mylaf*> (&defaultLook), nullptr);
}

TEST_F (ChartComponent, LinkPointsAtTheConfiguredHttpsAddress)
{
    const juce::String url (BuildInfo::authorUrl);
    ASSERT_TRUE (url.startsWith ("https://"));

    EXPECT_EQ (link->getButtonText(), "KESTRAVO");
    // Passing true keeps the address's query parameters in the comparison.
    EXPECT_EQ (link->getURL().toString (true), url);
    EXPECT_EQ (link->getTooltip(), url);
    EXPECT_EQ (link->findColour (juce::HyperlinkButton::textColourId), juce::Colour (0xff8d8d8d));
    // Set on the link itself, unlike the drop-down's colours.
    EXPECT_TRUE (link->isColourSpecified (juce::HyperlinkButton::textColourId));
}

TEST (ChartComponentLifetime, DestroyingWithAnEntryChosenIsClean)
{
    // Under AddressSanitizer this catches the drop-down touching its
    // look-and-feel after that has gone.
    for (int id : { 1, 46, 18, 151 })
    {
        auto gui = std::make_unique<GUI>();
        auto* combo = findChild<juce::ComboBox> (*gui);
        ASSERT_NE (combo, nullptr);

        // With no notification argument JUCE sends the change asynchronously, so the GUI can be
        // destroyed with that message still waiting.
        combo->setSelectedId (id);
        // Painting makes the drop-down use its look-and-feel while the entry is chosen; the image
        // itself is not needed.
        gui->createComponentSnapshot (gui->getLocalBounds());

        gui.reset();
    }
}
