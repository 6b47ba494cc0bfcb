#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ChartImage
{
    // The chart picture decoded from `data` through JUCE's image cache, so that
    // every component showing the same bytes shares one decoded image. Bytes
    // that don't decode give a null image.
    juce::Image load (const void* data, size_t size);
}
