#include "PngFile.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace
{
    struct FileCloser { void operator() (FILE* f) const { if (f != nullptr) std::fclose (f); } };
    using FilePtr = std::unique_ptr<FILE, FileCloser>;
}

bool writePng (const std::string& path, const RgbaImage& image)
{
    FilePtr file (std::fopen (path.c_str(), "wb"));

    if (file == nullptr)
        return false;

    auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png_create_info_struct (png);

    if (setjmp (png_jmpbuf (png)))
    {
        png_destroy_write_struct (&png, &info);
        return false;
    }

    png_init_io (png, file.get());
    png_set_IHDR (png, info, (png_uint_32) image.width, (png_uint_32) image.height, 8,
                  PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info (png, info);

    for (int y = 0; y < image.height; ++y)
        png_write_row (png, image.pixels.data() + (size_t) y * (size_t) image.width * 4);

    png_write_end (png, nullptr);
    png_destroy_write_struct (&png, &info);
    return true;
}

bool readPng (const std::string& path, RgbaImage& image, PngHeader& header)
{
    FilePtr file (std::fopen (path.c_str(), "rb"));

    if (file == nullptr)
        return false;

    auto* png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png_create_info_struct (png);

    if (setjmp (png_jmpbuf (png)))
    {
        png_destroy_read_struct (&png, &info, nullptr);
        return false;
    }

    png_init_io (png, file.get());
    png_read_info (png, info);

    header.width = png_get_image_width (png, info);
    header.height = png_get_image_height (png, info);
    header.bitDepth = png_get_bit_depth (png, info);
    header.colourType = png_get_color_type (png, info);
    header.interlace = png_get_interlace_type (png, info);

    png_set_expand (png);
    png_set_strip_16 (png);
    png_set_gray_to_rgb (png);
    png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling (png);
    png_read_update_info (png, info);

    image.width = (int) header.width;
    image.height = (int) header.height;
    image.pixels.assign ((size_t) image.width * (size_t) image.height * 4, 0);

    std::vector<png_bytep> rows ((size_t) image.height);

    for (int y = 0; y < image.height; ++y)
        rows[(size_t) y] = image.pixels.data() + (size_t) y * (size_t) image.width * 4;

    png_read_image (png, rows.data());
    png_read_end (png, nullptr);
    png_destroy_read_struct (&png, &info, nullptr);
    return true;
}
