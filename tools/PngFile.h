#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Straight (not premultiplied) 8-bit RGBA pixels, read and written with
// libpng directly: JUCE's own PNG path premultiplies alpha, which would round
// the chart's two translucent placeholders away from their exact values.
struct RgbaImage
{
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;   // width * height * 4, row by row

    struct Pixel { std::uint8_t r, g, b, a; };

    Pixel at (int x, int y) const
    {
        const auto* p = pixels.data() + ((size_t) y * (size_t) width + (size_t) x) * 4;
        return { p[0], p[1], p[2], p[3] };
    }

    std::uint32_t argbAt (int x, int y) const
    {
        const auto p = at (x, y);
        return ((std::uint32_t) p.a << 24) | ((std::uint32_t) p.r << 16) | ((std::uint32_t) p.g << 8) | p.b;
    }

    void set (int x, int y, std::uint32_t argb)
    {
        auto* p = pixels.data() + ((size_t) y * (size_t) width + (size_t) x) * 4;
        p[0] = (std::uint8_t) (argb >> 16);
        p[1] = (std::uint8_t) (argb >> 8);
        p[2] = (std::uint8_t) argb;
        p[3] = (std::uint8_t) (argb >> 24);
    }
};

struct PngHeader
{
    std::uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
};

bool writePng (const std::string& path, const RgbaImage& image);

// Reads any 8-bit PNG as RGBA; `header` gets the file's own header fields.
bool readPng (const std::string& path, RgbaImage& image, PngHeader& header);
