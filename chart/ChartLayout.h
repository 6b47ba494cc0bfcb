#pragma once

#include <juce_graphics/juce_graphics.h>

// Where everything sits on the 1200 x 700 chart picture, in the chart
// component's own coordinates (the picture is drawn 1:1 at its origin).
// The picture tool draws from it and the component finds swatches with it.
// Ranges are inclusive pixel coordinates.
namespace ChartLayout
{
    constexpr int width = 1200, height = 700;

    // Below the picture, a strip for the finder's answers; the window's
    // content is the two together, 1200 x 740
    constexpr int stripHeight = 40;
    constexpr int windowWidth = width, windowHeight = height + stripHeight;

    struct Span { int first, last; };

    struct Row
    {
        char letter;
        Span swatches;  // y
        Span numbers;   // y of the column-number line above it
    };

    inline constexpr Row rows[] =
    {
        { 'A', {  59, 103 }, {  44,  54 } },
        { 'B', { 126, 170 }, { 111, 121 } },
        { 'C', { 191, 235 }, { 176, 186 } },
        { 'D', { 254, 298 }, { 238, 249 } },
        { 'E', { 319, 363 }, { 304, 314 } },
        { 'F', { 382, 426 }, { 367, 378 } },
        { 'G', { 449, 493 }, { 434, 445 } },
        { 'H', { 516, 560 }, { 501, 511 } },
        { 'I', { 583, 627 }, { 568, 578 } },
    };

    inline constexpr Span columns[] =   // x, columns 1 to 17
    {
        {  26,  70 }, {  72, 116 }, { 118, 161 }, { 163, 207 }, { 209, 253 }, { 255, 298 },
        { 300, 344 }, { 346, 390 }, { 392, 435 }, { 437, 481 }, { 483, 527 }, { 529, 572 },
        { 574, 618 }, { 620, 664 }, { 666, 709 }, { 711, 755 }, { 757, 801 },
    };

    constexpr int swatchesInRowI = 7;
    constexpr float cornerRadius = 6.0f;

    constexpr Span rowLetterX { 10, 20 };

    // Plain regions and their colours
    constexpr juce::uint32 bandColour       = 0xff363636;   // top band y 0-21, bottom band y 679-699
    constexpr juce::uint32 chartPanelColour = 0xff262626;   // x 0-828,    y 22-678
    constexpr juce::uint32 sidePanelColour  = 0xff464646;   // x 829-1199, y 22-678
    constexpr int panelTop = 22, panelBottom = 678, sidePanelLeft = 829;

    // Stand-ins for the two fully transparent colours, which a swatch can't show
    constexpr juce::uint32 placeholderA1 = 0x40ffffff;      // white at alpha 64
    constexpr juce::uint32 placeholderA2 = 0x69282828;      // 0x282828 at alpha 105

    const juce::Rectangle<int> logoArea  { 906, 575, 211, 67 };    // x 906-1116, y 575-641
    const juce::Rectangle<int> titleArea { 893, 649, 248, 23 };    // x 893-1140, y 649-671

    inline const Row& row (char letter)     { return rows[letter - 'A']; }

    inline juce::Rectangle<int> area (Span x, Span y)
    {
        return { x.first, y.first, x.last - x.first + 1, y.last - y.first + 1 };
    }

    inline juce::Rectangle<int> swatch (char rowLetter, int column)
    {
        return area (columns[column - 1], row (rowLetter).swatches);
    }

    // Where a column's number is printed above a row
    inline juce::Rectangle<int> numberSlot (char rowLetter, int column)
    {
        return area (columns[column - 1], row (rowLetter).numbers);
    }

    // Where a row's letter stands, beside its swatches
    inline juce::Rectangle<int> letterSlot (char rowLetter)
    {
        return area (rowLetterX, row (rowLetter).swatches);
    }
}
