#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ChartImage
{
    // The chart picture decoded from `data` through JUCE's image cache, so that
    // every component showing the same bytes shares one decoded image. Bytes
    // that don't decode give a null image.
    juce::Image load (const void* data, size_t size);

    // Starts decoding `data` on another thread, so that other start-up work
    // overlaps with it; load() with the same bytes then takes the result (on
    // the message thread, where the image cache is filled). At most one
    // preload is pending at a time.
    void preload (const void* data, size_t size);

    // True while a preload of `data` waits for load() to take it
    bool isPreloading (const void* data);

    // Waits for a preload that no load() has taken and drops its result:
    // call before JUCE shuts down, so that no decoded image outlives it.
    void discardPreload();

    // The pixels of `image` that are not fully opaque, as rectangles
    juce::RectangleList<int> translucentArea (const juce::Image& image);

    // The key JUCE's image cache files images from memory under: the data's
    // address. The decoded picture is stored under it so that getFromMemory
    // finds it instead of decoding again; a test holds JUCE to it.
    juce::int64 cacheKeyFor (const void* data);
}
