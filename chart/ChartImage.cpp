#include "chart/ChartImage.h"

#include <png.h>

#include <future>

namespace
{
    bool isPng (const void* data, size_t size)
    {
        return size >= 8 && png_sig_cmp (static_cast<png_const_bytep> (data), 0, 8) == 0;
    }

    // libpng's output order matching JUCE's in-memory pixel layout, so rows
    // are decoded straight into the image.
    constexpr auto pngFormatForJuce()
    {
        using P = juce::PixelARGB;

        if constexpr (P::indexB == 0 && P::indexG == 1 && P::indexR == 2 && P::indexA == 3)
            return PNG_FORMAT_BGRA;
        else if constexpr (P::indexR == 0 && P::indexG == 1 && P::indexB == 2 && P::indexA == 3)
            return PNG_FORMAT_RGBA;
        else if constexpr (P::indexA == 0 && P::indexR == 1 && P::indexG == 2 && P::indexB == 3)
            return PNG_FORMAT_ARGB;
        else
            return PNG_FORMAT_ABGR;
    }

    // Decodes PNG bytes with libpng's own error handling. JUCE's PNG reader,
    // built against the system's libpng, crashes on a damaged file: where
    // libpng supports setjmp, PNGHelpers::errorCallback (juce_PNGLoader.cpp)
    // calls setjmp instead of longjmp and so returns to libpng from an error,
    // which libpng does not survive. PNGs never reach it.
    juce::Image decodePng (const void* data, size_t size)
    {
        png_image png {};
        png.version = PNG_IMAGE_VERSION;

        if (png_image_begin_read_from_memory (&png, data, size) == 0)
            return {};

        png.format = pngFormatForJuce();

        juce::Image image (juce::Image::ARGB, (int) png.width, (int) png.height, false, juce::SoftwareImageType());
        {
            juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readWrite);

            // The stride counts components, which are bytes at 8 bits each
            if (png_image_finish_read (&png, nullptr, bitmap.data, (png_int_32) bitmap.lineStride, nullptr) == 0)
            {
                png_image_free (&png);
                return {};
            }

            // JUCE keeps colours premultiplied by their alpha; only the few
            // translucent pixels need it.
            for (int y = 0; y < bitmap.height; ++y)
            {
                auto* pixel = reinterpret_cast<juce::PixelARGB*> (bitmap.getLinePointer (y));

                for (int x = 0; x < bitmap.width; ++x, ++pixel)
                    if (pixel->getAlpha() != 0xff)
                        pixel->premultiply();
            }
        }

        return image;
    }

    // A decode started ahead of time on another thread (preload)
    struct Pending
    {
        const void* data = nullptr;
        std::future<juce::Image> image;
    };

    Pending& pending()
    {
        static Pending p;
        return p;
    }
}

void ChartImage::preload (const void* data, size_t size)
{
    auto& p = pending();

    // One at a time
    if (p.data != nullptr || ! isPng (data, size))
        return;

    p.data = data;
    p.image = std::async (std::launch::async, [data, size] { return decodePng (data, size); });
}

bool ChartImage::isPreloading (const void* data)
{
    return data != nullptr && pending().data == data;
}

void ChartImage::discardPreload()
{
    auto& p = pending();

    if (p.data != nullptr)
    {
        p.image.get();
        p.data = nullptr;
    }
}

juce::RectangleList<int> ChartImage::translucentArea (const juce::Image& image)
{
    juce::RectangleList<int> area;

    if (image.isNull() || image.getFormat() == juce::Image::RGB)
        return area;

    if (image.getFormat() != juce::Image::ARGB)
        return juce::RectangleList<int> (image.getBounds());

    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
    const auto isOpaque = [&bitmap] (int x, int y)
    {
        return reinterpret_cast<const juce::PixelARGB*> (bitmap.getPixelPointer (x, y))->getAlpha() == 0xff;
    };

    // Runs of translucent pixels, row by row; a run that continues the same
    // run of the row above grows that rectangle instead of adding one.
    juce::Array<juce::Rectangle<int>> open, stillOpen;

    for (int y = 0; y < bitmap.height; ++y)
    {
        stillOpen.clearQuick();

        for (int x = 0; x < bitmap.width;)
        {
            if (isOpaque (x, y))
            {
                ++x;
                continue;
            }

            const auto start = x;

            while (x < bitmap.width && ! isOpaque (x, y))
                ++x;

            auto run = juce::Rectangle<int> (start, y, x - start, 1);

            for (int i = 0; i < open.size(); ++i)
            {
                if (open[i].getX() == start && open[i].getRight() == x)
                {
                    run = open.removeAndReturn (i).withBottom (y + 1);
                    break;
                }
            }

            stillOpen.add (run);
        }

        for (const auto& finished : open)
            area.addWithoutMerging (finished);

        open.swapWith (stillOpen);
    }

    for (const auto& finished : open)
        area.addWithoutMerging (finished);

    return area;
}

juce::Image ChartImage::load (const void* data, size_t size)
{
    if (! isPng (data, size))
        return {};

    auto& p = pending();

    if (p.data == data)
    {
        p.data = nullptr;
        return p.image.get();
    }

    return decodePng (data, size);
}
