#pragma once

#include "scan/CppTokens.h"
#include "scan/JuceVersion.h"

#include <juce_graphics/juce_graphics.h>

#include <string>

// The colours written out in C++ source, read as JUCE reads them:
//   juce::Colour (0xff2c2c2c), Colour {0x1e90ff}, juce::Colour name (…)
//   Colour (r, g, b), Colour (r, g, b, a), Colour (h, s, b, a)
//   Colour::fromRGB, fromRGBA, fromFloatRGBA, fromHSV, fromHSL, fromString,
//   greyLevel; Colours::name, juce::Colours::name
//   LookAndFeel_V4::ColourScheme { 0xff323e44, … }: nine colours
// each with a following .withAlpha (…) taken in, and CSS colours ("#1e90ff",
// "rgb(…)") inside string literals, adjacent literals joined as C++ joins
// them. A call's numbers are read as C++ reads them (any integer or floating
// literal, a sign, a cast to uint8, float and the like, a ternary's branches),
// and where JUCE has several overloads the one C++ would choose, with the
// overloads of the JUCE version given, decides how they are read. An alpha
// that is computed leaves the colour known and its alpha not. A call that C++
// would find ambiguous, or whose colour is not written out, is skipped and
// counted.
namespace ColourLiterals
{
    enum class Form
    {
        argb,           // Colour (0xff1e90ff): one number
        rgb,            // Colour (r, g, b)
        rgba,           // Colour (r, g, b, a): uint8 or float alpha
        hsba,           // Colour (h, s, b, a): floats
        fromRGB,
        fromRGBA,
        fromFloatRGBA,
        fromHSV,
        fromHSL,
        fromString,
        name,           // Colours::dodgerblue
        css,            // CSS colour text in a string literal
        greyLevel,      // Colour::greyLevel (0.5f)
        colourScheme    // one of the nine colours of LookAndFeel_V4::ColourScheme { … }
    };

    // How the form is written, for people: "Colour (argb)", "Colour::fromRGB"
    const char* describe (Form form);

    struct Literal
    {
        std::uint32_t begin = 0, end = 0;   // the whole expression, in bytes
        Form form = Form::argb;
        bool withAlpha = false;             // a .withAlpha (…) follows, and is in begin…end
        juce::Colour colour;                // as JUCE reads it

        // The alpha is computed (withAlpha (gain), a variable argument): the
        // colour holds the alpha it has before that
        bool alphaUnknown = false;

        // An alpha written outside what JUCE takes (a float beyond 0–1, an
        // integer beyond 0–255), which it clips or wraps; where it is written
        bool alphaOutOfRange = false;
        std::uint32_t alphaBegin = 0, alphaEnd = 0;

        // In a ColourScheme list: the UIColour it stands for ("windowBackground"),
        // and whether the list is written juce::…ColourScheme, so that a name
        // written there should say juce:: too
        const char* role = nullptr;
        bool inQualifiedScheme = false;

        // Whether a juce::Colours name can be written where replaceBegin…End
        // stands: not in a ternary's branch inside Colour (…), whose other
        // branch is a number (the constructor from one is explicit)
        bool nameFits = true;

        // Where a name could stand instead: the whole expression, or what is
        // between the brackets of a declaration (Colour c (0xff…))
        std::uint32_t replaceBegin = 0, replaceEnd = 0;

        // Six hex digits read as alpha 0 (JUCE takes 0x1e90ff for 0x001e90ff),
        // and the text that says what was meant: the number or the string
        // with "ff" put in front of the digits
        bool alphaLeftOut = false;
        std::uint32_t fixBegin = 0, fixEnd = 0;
        std::string fixText;

        // The transparency looks meant, so the fix should keep it: the file
        // was written by the Projucer's GUI editor (which drops the zeros of
        // alpha 0), or a gradient runs from this colour to itself opaque
        bool transparencyMeant = false;
    };

    struct Found
    {
        std::vector<Literal> literals;

        // Colour calls whose arguments are not literals (a variable, an
        // expression) or that C++ could not resolve, and ColourScheme entries
        // that are not colours written out: skipped, not guessed
        int skipped = 0;
    };

    // Every colour written out in `source`, in the order they begin;
    // `tokens` are CppTokens::tokenise's for the same source
    void find (std::string_view source, const std::vector<CppTokens::Token>& tokens, Found& result,
               const JuceVersion& version = JuceVersion::latestKnown());
}
