#pragma once

#include <juce_graphics/juce_graphics.h>

// Colour as JUCE 8.0.11 and later declare it, for compiling code the way a
// JUCE 8 project compiles it where only JUCE 7 is installed. Source: JUCE
// 8.0.12's juce_graphics/colour/juce_Colour.h, whose fromHSV and fromHSL each
// gained an overload taking the alpha as a uint8:
//     static Colour fromHSV (float hue, float saturation, float brightness, uint8 alpha) noexcept;
//     static Colour fromHSL (float hue, float saturation, float lightness, uint8 alpha) noexcept;
// They give the float overload's colour with the alpha byte as passed: JUCE
// 8.0.12 makes fromHSV (0.1f, 0.2f, 0.3f, (uint8) 128) 0x804c463d. Nothing
// else that reads a colour changed its overloads between 7.0.5 and 8.0.12.
namespace juce8
{
    using juce::uint8;

    // juce::Colour is final: this stands in for it in the code compiled
    struct Colour
    {
        // Each constructor call resolves among juce::Colour's own
        template <typename... Args>
        explicit Colour (Args... args) : colour (args...) {}

        juce::uint32 getARGB() const noexcept  { return colour.getARGB(); }

        static juce::Colour fromRGB (uint8 r, uint8 g, uint8 b) noexcept                     { return juce::Colour::fromRGB (r, g, b); }
        static juce::Colour fromRGBA (uint8 r, uint8 g, uint8 b, uint8 a) noexcept           { return juce::Colour::fromRGBA (r, g, b, a); }
        static juce::Colour fromFloatRGBA (float r, float g, float b, float a) noexcept      { return juce::Colour::fromFloatRGBA (r, g, b, a); }
        static juce::Colour fromHSV (float h, float s, float v, float alpha) noexcept        { return juce::Colour::fromHSV (h, s, v, alpha); }
        static juce::Colour fromHSV (float h, float s, float v, uint8 alpha) noexcept        { return juce::Colour::fromHSV (h, s, v, 1.0f).withAlpha (alpha); }
        static juce::Colour fromHSL (float h, float s, float l, float alpha) noexcept        { return juce::Colour::fromHSL (h, s, l, alpha); }
        static juce::Colour fromHSL (float h, float s, float l, uint8 alpha) noexcept        { return juce::Colour::fromHSL (h, s, l, 1.0f).withAlpha (alpha); }

        juce::Colour colour;
    };
}
