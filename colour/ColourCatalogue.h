#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

// The drop-down's entries: one per chart swatch, A 1 to I 7, with a row of
// hyphens after each full row. The texts are shown to the user as they stand.
namespace ColourCatalogue
{
    struct Entry
    {
        int id;
        const char* text;
    };

    constexpr int numEntries = 151;

    const std::array<Entry, numEntries>& getEntries();

    // A colour entry read back from its text: where its swatch sits on the
    // chart and what it is filled with. Separators have no swatch.
    struct Swatch
    {
        int id = 0;
        char row = 0;         // 'A'..'I'
        int column = 0;       // 1..17
        juce::String name;
        juce::Colour colour;
    };

    bool parseSwatch (const Entry& entry, Swatch& result);

    // Every swatch in the chart's order, read from the entries once, at the
    // first call; the one list that the chart, the finder and the command
    // line all read.
    const std::vector<Swatch>& getSwatches();

    // The swatch of an entry, or nullptr for a separator or an unknown ID
    const Swatch* findById (int id);

    // The swatch of that JUCE name (any case), or nullptr
    const Swatch* findByName (const juce::String& name);
}
