/*
 * Maps points to entry IDs and back by walking the catalogue and asking the layout for each
 * swatch's rectangle, so both directions agree on where a swatch lies.
 */
#include "chart/SwatchLocator.h"
#include "chart/ChartLayout.h"
#include "colour/ColourCatalogue.h"

int SwatchLocator::idAt (juce::Point<int> point)
{
    for (const auto& swatch : ColourCatalogue::getSwatches())
        if (ChartLayout::swatch (swatch.row, swatch.column).contains (point))
            return swatch.id;

    return 0;
}

juce::Rectangle<int> SwatchLocator::areaOf (int id)
{
    if (const auto* swatch = ColourCatalogue::findById (id))
        return ChartLayout::swatch (swatch->row, swatch->column);

    return {};
}
