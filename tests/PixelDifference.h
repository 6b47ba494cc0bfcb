/*
 * Walks two pictures of equal size row by row and compares them as 32-bit ARGB values. Overloads
 * chosen by picture type do the reading, so one template serves either type on either side. The
 * options can leave points out, loosen the match and report each difference as it is counted.
 */
#pragma once

#include "PngFile.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

// Counting the pixels where two pictures differ, for JUCE images and the
// straight RGBA pictures the tool writes alike.
namespace PixelDifference
{
    inline int widthOf  (const juce::Image& image)  { return image.getWidth(); }
    inline int heightOf (const juce::Image& image)  { return image.getHeight(); }
    // JUCE keeps ARGB pixels premultiplied; getPixelAt gives the straight colour, comparable with
    // an RgbaImage's.
    inline juce::uint32 argbAt (const juce::Image& image, int x, int y)  { return image.getPixelAt (x, y).getARGB(); }

    inline int widthOf  (const RgbaImage& image)    { return image.width; }
    inline int heightOf (const RgbaImage& image)    { return image.height; }
    inline juce::uint32 argbAt (const RgbaImage& image, int x, int y)    { return image.argbAt (x, y); }

    struct Options
    {
        int tolerance = 0;                                       // per channel, alpha included
        std::function<bool (int x, int y)> skip;                 // points left out
        std::function<void (int x, int y, juce::uint32 a, juce::uint32 b)> onDifference;
    };

    inline bool differ (juce::uint32 a, juce::uint32 b, int tolerance)
    {
        // Bytes are compared as signed ints, since an unsigned difference would wrap. With
        // tolerance 2, 0xff102030 and 0xff102033 differ: the lowest bytes are 3 apart.
        for (int shift = 0; shift < 32; shift += 8)
            if (std::abs ((int) ((a >> shift) & 0xff) - (int) ((b >> shift) & 0xff)) > tolerance)
                return true;

        return false;
    }

    // The number of points at which `a` and `b` differ; pictures of different
    // sizes differ everywhere.
    template <typename ImageA, typename ImageB>
    int count (const ImageA& a, const ImageB& b, const Options& options = {})
    {
        // Returns the larger area before skip or onDifference is consulted, so a size mismatch
        // reports no points.
        if (widthOf (a) != widthOf (b) || heightOf (a) != heightOf (b))
            return std::max (widthOf (a) * heightOf (a), widthOf (b) * heightOf (b));

        int differing = 0;

        for (int y = 0; y < heightOf (a); ++y)
            for (int x = 0; x < widthOf (a); ++x)
            {
                // An empty std::function throws when called, hence the null test.
                if (options.skip != nullptr && options.skip (x, y))
                    continue;

                const auto pa = argbAt (a, x, y), pb = argbAt (b, x, y);

                if (differ (pa, pb, options.tolerance))
                {
                    ++differing;

                    if (options.onDifference != nullptr)
                        options.onDifference (x, y, pa, pb);
                }
            }

        return differing;
    }
}
