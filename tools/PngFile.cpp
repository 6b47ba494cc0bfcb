#include "PngFile.h"

#include <png.h>

#include <fstream>

// libpng's simplified API: it handles its own errors (no setjmp here) and
// frees everything it allocated, also when a file is damaged.

bool writePng (const std::string& path, const RgbaImage& image)
{
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    png.width = (png_uint_32) image.width;
    png.height = (png_uint_32) image.height;
    png.format = PNG_FORMAT_RGBA;

    // Not interlaced, 8 bits per channel, straight alpha: exactly the pixels given
    const auto ok = png_image_write_to_file (&png, path.c_str(), 0, image.pixels.data(), 0, nullptr) != 0;
    png_image_free (&png);
    return ok;
}

namespace
{
    // The header fields the simplified API does not report, from the IHDR
    // chunk, which a PNG file must start with.
    bool readHeader (const std::string& path, PngHeader& header)
    {
        unsigned char bytes[29] {};
        std::ifstream file (path, std::ios::binary);

        if (! file.read (reinterpret_cast<char*> (bytes), sizeof (bytes))
             || png_sig_cmp (bytes, 0, 8) != 0
             || std::string (reinterpret_cast<const char*> (bytes + 12), 4) != "IHDR")
            return false;

        const auto be32 = [&] (int at) { return (std::uint32_t) bytes[at] << 24 | (std::uint32_t) bytes[at + 1] << 16
                                                 | (std::uint32_t) bytes[at + 2] << 8 | bytes[at + 3]; };
        header.width = be32 (16);
        header.height = be32 (20);
        header.bitDepth = bytes[24];
        header.colourType = bytes[25];
        header.interlace = bytes[28];
        return true;
    }
}

bool readPng (const std::string& path, RgbaImage& image, PngHeader& header)
{
    if (! readHeader (path, header))
        return false;

    png_image png {};
    png.version = PNG_IMAGE_VERSION;

    if (png_image_begin_read_from_file (&png, path.c_str()) == 0)
        return false;

    png.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels (PNG_IMAGE_SIZE (png));

    if (png_image_finish_read (&png, nullptr, pixels.data(), 0, nullptr) == 0)
    {
        png_image_free (&png);
        return false;
    }

    image.width = (int) png.width;
    image.height = (int) png.height;
    image.pixels = std::move (pixels);
    return true;
}
