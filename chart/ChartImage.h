#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ChartImage
{
    // The picture decoded from `data`; bytes that don't decode give a null
    // image. Not kept in JUCE's ImageCache: while anything is cached, its
    // timer wakes the program every 2 s to look for images to drop, and the
    // chart is held for as long as the window is open.
    juce::Image load (const void* data, size_t size);

    // Starts decoding `data` on another thread, so that other start-up work
    // overlaps with it; load() with the same bytes then takes the result.
    // At most one preload is pending at a time.
    void preload (const void* data, size_t size);

    // True while a preload of `data` waits for load() to take it
    bool isPreloading (const void* data);

    // Waits for a preload that no load() has taken and drops its result:
    // call before JUCE shuts down, so that no decoded image outlives it.
    void discardPreload();

    // The pixels of `image` that are not fully opaque, as rectangles
    juce::RectangleList<int> translucentArea (const juce::Image& image);
}
