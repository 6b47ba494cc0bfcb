#pragma once

#include <juce_graphics/juce_graphics.h>

// Which catalogue entry's swatch lies under a point of the chart, from the
// same catalogue and layout the picture is drawn from.
namespace SwatchLocator
{
    // The entry ID of the swatch containing `point` (chart coordinates), or 0
    // where there is none: gaps, labels, panels, bands.
    int idAt (juce::Point<int> point);

    // Where the swatch of entry `id` lies (chart coordinates), or an empty
    // rectangle for a separator or an unknown ID
    juce::Rectangle<int> areaOf (int id);
}
