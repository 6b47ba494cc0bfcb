#include "chart/SwatchLocator.h"
#include "chart/ChartLayout.h"

namespace
{
    struct Located
    {
        ColourCatalogue::Swatch swatch;
        juce::Rectangle<int> area;
    };

    const std::vector<Located>& located()
    {
        static const auto all = []
        {
            std::vector<Located> result;

            for (const auto& s : ColourCatalogue::getSwatches())
                result.push_back ({ s, ChartLayout::swatch (s.row, s.column) });

            return result;
        }();

        return all;
    }
}

int SwatchLocator::idAt (juce::Point<int> point)
{
    for (const auto& l : located())
        if (l.area.contains (point))
            return l.swatch.id;

    return 0;
}

const ColourCatalogue::Swatch* SwatchLocator::find (int id)
{
    for (const auto& l : located())
        if (l.swatch.id == id)
            return &l.swatch;

    return nullptr;
}
