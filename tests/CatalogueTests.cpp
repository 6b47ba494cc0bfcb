/*
 * Holds the colour catalogue to a layout worked out from the entry IDs alone, so an entry that is
 * moved, dropped or misspelled fails against an independent rule. The raw entry texts are checked
 * first, then the swatches read from them, then the lookups by ID and by name. Tests that take a
 * text apart skip the separators, which carry no colour. Where an entry is fetched by ID minus
 * one, the result is right only while IDs run in order from 1, which the first test requires.
 */
#include "colour/ColourCatalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

namespace
{
    // Columns stop at 17, and the value needs 0x and exactly eight lower-case digits. The pattern
    // would let I 12 through, so the shorter last row has to be checked separately.
    const std::regex colourEntryGrammar { R"(^([A-I]) ([1-9]|1[0-7]) ([A-Za-z]+) \((0x[0-9a-f]{8})\)$)" };

    // The texts that deliberately break the grammar above, kept as the user
    // has always seen them.
    const std::map<int, std::string> irregularTexts
    {
        {   1, "A 1 transparentBlack (0)" },
        {  10, "A 10 black (0xff000000);" },
        { 137, "H 11 snow (0xfffffafa);" },
    };

    // Maps each separator's ID to its number of dashes. The keys also decide which IDs count as
    // separators, so an ID missing here would be tested as a swatch.
    const std::map<int, size_t> separatorLengths
    {
        { 18, 38 }, { 36, 38 }, { 54, 38 }, { 72, 38 },
        { 90, 36 }, { 108, 36 }, { 126, 37 }, { 144, 36 },
    };

    bool isSeparatorId (int id)     { return separatorLengths.count (id) != 0; }

    // Row letter and column that an ID stands for: 18 entries a row for A..H
    // (17 swatches and a separator), then 7 swatches in row I.
    std::pair<char, int> expectedPosition (int id)
    {
        // Going to a zero-based index first makes the division work: ID 46 gives index 45, and 45
        // / 18 = 2 is row C while 45 % 18 + 1 is column 10. A separator comes out as column 18, as
        // ID 18 does.
        const auto index = id - 1;
        return { (char) ('A' + index / 18), index % 18 + 1 };
    }

    juce::uint32 argbOf (const std::string& hex)
    {
        // Base 16 accepts the 0x prefix. The caller's pattern allows no more than eight digits, so
        // the value fits 32 bits and the cast loses nothing.
        return (juce::uint32) std::stoul (hex, nullptr, 16);
    }
}

TEST (ColourCatalogue, IdsRunFromOneTo151InOrder)
{
    const auto& entries = ColourCatalogue::getEntries();
    // Stops the test here on a wrong count, because front() and back() below need a list that
    // isn't empty.
    ASSERT_EQ (entries.size(), 151u);

    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ (entries[i].id, (int) i + 1);

    EXPECT_STREQ (entries.front().text, "A 1 transparentBlack (0)");
    EXPECT_STREQ (entries.back().text, "I 7 yellowgreen (0xff9acd32)");
}

TEST (ColourCatalogue, RowsAToHHoldSeventeenSwatchesAndASeparatorRowIHoldsSeven)
{
    int swatches = 0, separators = 0;

    for (const auto& entry : ColourCatalogue::getEntries())
    {
        const std::string text = entry.text;
        SCOPED_TRACE ("ID " + std::to_string (entry.id) + ": " + text);

        if (isSeparatorId (entry.id))
        {
            ++separators;
            // at() cannot throw here, since isSeparatorId has just found the same key in the same
            // map.
            EXPECT_EQ (text, std::string (separatorLengths.at (entry.id), '-'));
            continue;
        }

        ++swatches;
        const auto [row, column] = expectedPosition (entry.id);
        // The trailing blank matters: without it "A 1" would also match the start of "A 10 black".
        const auto prefix = std::string (1, row) + " " + std::to_string (column) + " ";
        // Searching backwards from position 0 can only match at the very start, so the result is 0
        // or npos.
        EXPECT_EQ (text.rfind (prefix, 0), 0u) << "expected to start with '" << prefix << "'";
        EXPECT_TRUE (row != 'I' || column <= 7);
    }

    // Eight rows of 17 and one of 7 make 143; with the 8 separators that is all 151 entries.
    EXPECT_EQ (swatches, 143);
    EXPECT_EQ (separators, 8);
}

TEST (ColourCatalogue, TextsFollowTheGrammarExceptTheKnownIrregularOnes)
{
    for (const auto& entry : ColourCatalogue::getEntries())
    {
        if (isSeparatorId (entry.id))
            continue;

        const std::string text = entry.text;
        SCOPED_TRACE ("ID " + std::to_string (entry.id));

        if (irregularTexts.count (entry.id) != 0)
        {
            EXPECT_EQ (text, irregularTexts.at (entry.id));
            // Keeps the list of exceptions exact: a text that came to fit the grammar would fail
            // here until it is taken off the list.
            EXPECT_FALSE (std::regex_match (text, colourEntryGrammar));
        }
        else
        {
            EXPECT_TRUE (std::regex_match (text, colourEntryGrammar)) << text;
        }
    }
}

TEST (ColourCatalogue, EveryValueIsWhatJuceCallsThatName)
{
    // Accepts both kinds of irregular text, a bare 0 and a semicolon after the bracket, so that
    // their names and values are compared too.
    const std::regex loose { R"(^[A-I] \d+ ([A-Za-z]+) \((0x[0-9a-f]{8}|0)\);?$)" };
    // findColourForName returns this for a name it doesn't know, so a misspelled name shows up as
    // a mismatch with an odd value.
    const auto notFound = juce::Colour (0x12345678);

    for (const auto& entry : ColourCatalogue::getEntries())
    {
        if (isSeparatorId (entry.id))
            continue;

        const std::string text = entry.text;
        SCOPED_TRACE (text);

        std::smatch match;
        // The groups read below are filled only by a successful match, so a failure has to end the
        // test.
        ASSERT_TRUE (std::regex_match (text, match, loose));

        const auto name = match[1].str();
        const auto value = match[2].str() == "0" ? 0u : argbOf (match[2].str());

        // JUCE's name table doesn't know the two transparent colours.
        if (name == "transparentBlack")
            EXPECT_EQ (value, juce::Colours::transparentBlack.getARGB());
        else if (name == "transparentWhite")
            EXPECT_EQ (value, juce::Colours::transparentWhite.getARGB());
        else
            EXPECT_EQ (juce::String::toHexString ((juce::int64) value),
                       juce::String::toHexString ((juce::int64) juce::Colours::findColourForName (name, notFound).getARGB()));
    }
}

TEST (ColourCatalogue, GreysAreSpelledWithAnE)
{
    for (const auto& entry : ColourCatalogue::getEntries())
        EXPECT_EQ (std::string (entry.text).find ("gray"), std::string::npos) << entry.text;

    // Index 27 is ID 28, the tenth entry of the second row.
    EXPECT_STREQ (ColourCatalogue::getEntries()[27].text, "B 10 darkgrey (0xff555555)");
    EXPECT_STREQ (ColourCatalogue::getEntries()[1].text, "A 2 transparentWhite (0x00ffffff)");
}

TEST (ColourCatalogue, SwatchesReadBackWithTheirPositionAndColour)
{
    const auto swatches = ColourCatalogue::getSwatches();
    ASSERT_EQ (swatches.size(), 143);

    for (const auto& swatch : swatches)
    {
        SCOPED_TRACE (ColourCatalogue::getEntries()[(size_t) swatch.id - 1].text);
        const auto [row, column] = expectedPosition (swatch.id);
        EXPECT_EQ (swatch.row, row);
        EXPECT_EQ (swatch.column, column);
    }

    // ID 46 sits at index 43: one less for counting from 0, and two less for the separators 18 and
    // 36 before it.
    const auto& dodgerblue = swatches[43];
    EXPECT_EQ (dodgerblue.id, 46);
    EXPECT_EQ (dodgerblue.name, "dodgerblue");
    EXPECT_EQ (dodgerblue.colour.getARGB(), 0xff1e90ffu);

    EXPECT_EQ (swatches[0].colour.getARGB(), 0u);
    EXPECT_EQ (swatches[1].colour.getARGB(), 0x00ffffffu);
    EXPECT_EQ (swatches[9].colour.getARGB(), 0xff000000u);   // "...;" still reads
}

// One list, read once: every lookup hands out the same swatch objects, by ID
// and by name in any case; separators, unknown IDs and names find nothing.
TEST (ColourCatalogue, LooksSwatchesUpByIdAndByNameInTheOneList)
{
    // Has to be a reference: the swatches of a copy would have other addresses, and the pointer
    // comparisons below would fail.
    const auto& swatches = ColourCatalogue::getSwatches();
    EXPECT_EQ (&swatches, &ColourCatalogue::getSwatches());

    for (const auto& swatch : swatches)
    {
        EXPECT_EQ (ColourCatalogue::findById (swatch.id), &swatch) << swatch.id;
        // Comparing addresses also shows that no two swatches share a name, whatever the case, as
        // a lookup could return only one of them.
        EXPECT_EQ (ColourCatalogue::findByName (swatch.name.toUpperCase()), &swatch) << swatch.name;
    }

    EXPECT_EQ (ColourCatalogue::findByName ("cyan")->id, 24) << "aqua's twin has its own entry";

    // Covers both ends of the range, 0 and -1 below it and 152 just past it, as well as separators
    // inside it.
    for (const auto id : { 0, 18, 36, 144, 152, -1 })
        EXPECT_EQ (ColourCatalogue::findById (id), nullptr) << id;

    for (const auto* name : { "", "gray", "dodger blue", "Colours::red", "dodgerblue2" })
        EXPECT_EQ (ColourCatalogue::findByName (name), nullptr) << name;
}

TEST (ColourCatalogue, MalformedTextsAreNotTakenForSwatches)
{
    // Most of these are one step away from a valid text, such as a column of 18 or 0, seven digits
    // instead of eight, or upper-case hex, so each limit of the reader is tried on its own.
    const char* const malformed[] =
    {
        "--------------------------------------",
        "",
        "J 1 white (0xffffffff)",
        "A 18 white (0xffffffff)",
        "A 0 white (0xffffffff)",
        "A x white (0xffffffff)",
        "A 1 white 0xffffffff",
        "A 1 white (0xfffffff)",
        "A 1 white (0xFFFFFFFF)",
        "A 1 white (ffffffff)",
        "A 1 two words (0xffffffff)",
    };

    for (auto* text : malformed)
    {
        ColourCatalogue::Swatch swatch;
        EXPECT_FALSE (ColourCatalogue::parseSwatch ({ 1, text }, swatch)) << text;
    }
}
