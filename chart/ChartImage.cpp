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
    // built against the system's libpng, lets libpng jump into a returned
    // stack frame on a damaged file and crashes, so PNGs never reach it.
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

juce::int64 ChartImage::cacheKeyFor (const void* data)
{
    return (juce::int64) (juce::pointer_sized_int) data;
}

juce::Image ChartImage::load (const void* data, size_t size)
{
    const auto hashCode = cacheKeyFor (data);

    if (juce::ImageCache::getFromHashCode (hashCode).isNull() && isPng (data, size))
    {
        auto& p = pending();
        juce::Image image;

        if (p.data == data)
        {
            image = p.image.get();
            p.data = nullptr;
        }
        else
        {
            image = decodePng (data, size);
        }

        if (image.isNull())
            return {};

        juce::ImageCache::addImageToCache (image, hashCode);
    }

    return juce::ImageCache::getFromMemory (data, (int) size);
}
