#include "chart/ChartImage.h"

#include <png.h>

namespace
{
    bool isPng (const void* data, size_t size)
    {
        return size >= 8 && png_sig_cmp (static_cast<png_const_bytep> (data), 0, 8) == 0;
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

        png.format = PNG_FORMAT_RGBA;
        std::vector<png_byte> pixels (PNG_IMAGE_SIZE (png));

        if (png_image_finish_read (&png, nullptr, pixels.data(), 0, nullptr) == 0)
        {
            png_image_free (&png);
            return {};
        }

        juce::Image image (juce::Image::ARGB, (int) png.width, (int) png.height, false);
        juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
        const auto* p = pixels.data();

        for (int y = 0; y < (int) png.height; ++y)
        {
            for (int x = 0; x < (int) png.width; ++x, p += 4)
            {
                auto* dest = reinterpret_cast<juce::PixelARGB*> (bitmap.getPixelPointer (x, y));
                dest->setARGB (p[3], p[0], p[1], p[2]);
                dest->premultiply();
            }
        }

        return image;
    }
}

juce::Image ChartImage::load (const void* data, size_t size)
{
    // The cache keys images from memory by the data's address.
    const auto hashCode = (juce::int64) (juce::pointer_sized_int) data;

    if (juce::ImageCache::getFromHashCode (hashCode).isNull() && isPng (data, size))
    {
        auto image = decodePng (data, size);

        if (image.isNull())
            return {};

        juce::ImageCache::addImageToCache (image, hashCode);
    }

    return juce::ImageCache::getFromMemory (data, (int) size);
}
