#include "colour/ColourText.h"
#include "colour/SafeText.h"
#include "colour/ColourCatalogue.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    struct Case
    {
        const char* text;
        juce::uint32 argb;      // what it means, where `understood`
        bool understood = true;
    };

    constexpr juce::uint32 notAColour = 0;

    const Case cases[]
    {
        // CSS hex: alpha last
        { "#19f",                               0xff1199ff },
        { "#19f8",                              0x881199ff },
        { "#1e90ff",                            0xff1e90ff },
        { "#1E90FF80",                          0x801e90ff },
        // bare hex: opaque
        { "1e90ff",                             0xff1e90ff },
        { "FACADE",                             0xfffacade },
        // JUCE hex: alpha first, 6 digits opaque
        { "0xff1e90ff",                         0xff1e90ff },
        { "0x801E90FF",                         0x801e90ff },
        { "0x1e90ff",                           0xff1e90ff },
        // JUCE code, as JUCE reads it: Colour (0x1e90ff) has alpha 0
        { "juce::Colour (0xff1e90ff)",          0xff1e90ff },
        { "Colour(0x801e90ff)",                 0x801e90ff },
        { "juce::Colour (0x1e90ff)",            0x001e90ff },
        { "juce::Colour (0xff1e90ffu);",        0xff1e90ff },
        { "Colour::fromRGB (30, 144, 255)",     0xff1e90ff },
        { "juce::Colour::fromRGBA (30, 144, 255, 128)", 0x801e90ff },
        { "Colour::fromRGB (0x1e, 0x90, 0xff)", 0xff1e90ff },
        // its integers as C++ reads them: octal after a leading 0, binary,
        // digit separators, suffixes in any case and order
        { "Colour::fromRGB (010, 020, 030)",    0xff081018 },
        { "juce::Colour (0777)",                0x000001ff },
        { "Colour::fromRGB (0, 00, 0'17)",      0xff00000f },
        { "Colour::fromRGBA (0b11110000, 0B1, 0x0F, 255u)", 0xfff0010f },
        { "juce::Colour (0xff'1e'90'ff)",       0xff1e90ff },
        { "juce::Colour (0xFF1E90FFul)",        0xff1e90ff },
        { "juce::Colour (0xff1e90ffLLU)",       0xff1e90ff },
        { "juce::Colour (4280193279U)",         0xff1e90ff },
        { "Colour::fromRGB (1'0, 2'5'5, 0)",    0xff0aff00 },
        // Colour::fromString: every hex digit counts, the last eight are ARGB
        { "Colour::fromString (\"ff1e90ff\")",  0xff1e90ff },
        { "juce::Colour::fromString (\"#febc27\")", 0x00febc27 },
        { "Colour::fromString (\"0xff1e90ff\")", 0xff1e90ff },
        { "Colour::fromString (\"12ff1e90ff\")", 0xff1e90ff },
        { "Colour::fromString (\"\")",           0x00000000 },
        // names, in JUCE's colours, gray spelt either way
        { "dodgerblue",                         0xff1e90ff },
        { "Colours::dodgerblue",                0xff1e90ff },
        { "juce::Colours::DodgerBlue;",         0xff1e90ff },
        { "darkgrey",                           0xff555555 },     // CSS's is #a9a9a9
        { "darkgray",                           0xff555555 },
        { "lightslategray",                     0xff778899 },
        { "juce::Colours::transparentWhite",    0x00ffffff },
        // CSS functions, percentages included
        { "rgb(30, 144, 255)",                  0xff1e90ff },
        { "rgb(30 144 255 / 50%)",              0x801e90ff },
        { "rgba(30,144,255,0.5)",               0x801e90ff },
        { "rgb(100%, 0%, 50%)",                 0xffff0080 },
        { "RGB(30.4 143.6 255)",                0xff1e90ff },
        { "rgba(30 144 255 / .25)",             0x401e90ff },
        { "hsl(210 100% 56%)",                  0xff1f8fff },
        { "hsl(210, 100%, 56%)",                0xff1f8fff },
        { "hsla(210deg 100% 56% / 0.5)",        0x801f8fff },
        { "hsl(-150 100 56)",                   0xff1f8fff },
        { "hsl(0.5turn 100% 50%)",              0xff00ffff },
        { "hsl(0, 0%, 100%)",                   0xffffffff },
        { "hsl(120 100% 25%)",                  0xff008000 },
        // CSS Color 4's numbers: exponents, and none (blank-separated only)
        { "rgb(1e2 0 0)",                       0xff640000 },
        { "rgb(3E1 1.44e+2 2550e-1)",           0xff1e90ff },
        { "rgb(30 144 255 / 5e-1)",             0x801e90ff },
        { "rgb(none 144 255)",                  0xff0090ff },
        { "rgb(30 144 255 / none)",             0x001e90ff },
        { "hsl(none 100% 50%)",                 0xffff0000 },
        { "rgb(5e1% 0% 0%)",                    0xff800000 },
        // leniencies CSS refuses, kept: the meaning is plain
        { "rgb (30, 144, 255)",                 0xff1e90ff },    // a blank before the bracket
        { "rgb(100%, 0, 50%)",                  0xffff0080 },    // numbers and percentages mixed with commas
        { "rgb(0. 30. 255.)",                   0xff001eff },    // a point with no digits after it
        // blanks around, one trailing ; or ,
        { "  \t#1e90ff\r\n",                    0xff1e90ff },
        { "0xff1e90ff,",                        0xff1e90ff },
        { " rgb(30, 144, 255) ; ",              0xff1e90ff },

        // not colours
        { "",                                   notAColour, false },
        { "   ",                                notAColour, false },
        { "#",                                  notAColour, false },
        { "#12",                                notAColour, false },
        { "#12345",                             notAColour, false },
        { "#1234567",                           notAColour, false },
        { "#12345g",                            notAColour, false },
        { "0x1234567",                          notAColour, false },
        { "0x123456789",                        notAColour, false },
        { "1e90f",                              notAColour, false },
        { "1e90ff80",                           notAColour, false },   // bare hex is opaque only
        { "rgb(300,0,0)",                       notAColour, false },
        { "rgb(-1,0,0)",                        notAColour, false },
        { "rgb(101%,0%,0%)",                    notAColour, false },
        { "rgb(30, 144)",                       notAColour, false },
        { "rgb(30, 144, 255, 0.5, 1)",          notAColour, false },
        { "rgba(30,144,255,2)",                 notAColour, false },
        { "rgb(30 144 255",                     notAColour, false },
        { "rgb(30 144 255) x",                  notAColour, false },
        { "rgb(30 144 255 / )",                 notAColour, false },
        { "rgb(a, b, c)",                       notAColour, false },
        { "hsl(210, 100, 56)",                  notAColour, false },   // commas: percentages only
        { "hsl(210 120% 56%)",                  notAColour, false },
        { "Colour::fromRGB (256, 0, 0)",        notAColour, false },
        { "Colour::fromRGB (08, 0, 0)",         notAColour, false },   // 8 is no octal digit
        { "Colour::fromRGB (0b2, 0, 0)",        notAColour, false },
        { "juce::Colour (0x'ff1e90ff)",         notAColour, false },   // quotes only between digits
        { "juce::Colour (0xff1e90ff')",         notAColour, false },
        { "juce::Colour (0xff''1e90ff)",        notAColour, false },
        { "juce::Colour (0xff1e90ffuu)",        notAColour, false },
        { "juce::Colour (0xff1e90ffz)",         notAColour, false },
        { "juce::Colour (040000000000)",        notAColour, false },   // above 0xffffffff
        { "Colour::fromString (ff1e90ff)",      notAColour, false },   // not a string
        { "Colour::fromString (\"a\\\"b\")",     notAColour, false },
        { "rgb(none, 144, 255)",                notAColour, false },   // none: blank-separated only
        { "rgb(1e 0 0)",                        notAColour, false },
        { "rgb(1e99999 0 0)",                   notAColour, false },
        { "rgb(3e2 0 0)",                       notAColour, false },   // 300: out of range
        { "rgb(. 0 0)",                         notAColour, false },
        { "Colour::fromRGB (30, 144)",          notAColour, false },
        { "juce::Colour (0x1ff1e90ff)",         notAColour, false },
        { "juce::Colour ()",                    notAColour, false },
        { "Colour::fromFloatRGBA (0.1f, 0.5f, 1.0f, 1.0f)", notAColour, false },
        { "dodgerbleu",                         notAColour, false },
        { "Colours::",                          notAColour, false },
        { "juce::Colours::dodger blue",         notAColour, false },
        { "#1e90ff;;",                          notAColour, false },
        { "#1e90ff #000000",                    notAColour, false },
        { "#1e90ff\n#000000",                   notAColour, false },
        { "not a colour",                       notAColour, false },
    };

    std::string describe (const std::optional<juce::Colour>& colour)
    {
        return colour ? colour->toDisplayString (true).toStdString() : "nothing";
    }
}

TEST (ColourText, ReadsEveryFormAndRejectsWhatIsNotAColour)
{
    for (const auto& c : cases)
    {
        const auto parsed = ColourText::parse (juce::String::fromUTF8 (c.text));
        const auto expected = c.understood ? std::optional<juce::Colour> (juce::Colour (c.argb)) : std::nullopt;
        EXPECT_EQ (describe (parsed), describe (expected)) << "for \"" << c.text << "\"";
    }
}

// JUCE code whose literal leaves alpha out reads as JUCE reads it,
// transparent, and says so; eight digits, zero and every other form do not
TEST (ColourText, SaysWhereJuceCodeLeavesAlphaOut)
{
    const std::pair<const char*, bool> cases[]
    {
        { "juce::Colour (0x1e90ff)",            true },
        { "Colour(0xFF)",                       true },
        { "juce::Colour (2003199)",             true },
        { "Colour::fromString (\"#febc27\")",   true },
        { "juce::Colour (0x00ffffff)",          false },
        { "juce::Colour (0x001e90ff)",          false },
        { "juce::Colour (0)",                   false },
        { "juce::Colour (0xff1e90ff)",          false },
        { "Colour::fromString (\"00febc27\")",  false },
        { "Colour::fromRGBA (30, 144, 255, 0)", false },
        { "0x1e90ff",                           false },
        { "#1e90ff00",                          false },
        { "transparentWhite",                   false },
    };

    for (const auto& [text, alphaLeftOut] : cases)
    {
        const auto reading = ColourText::read (text);
        ASSERT_TRUE (reading.has_value()) << text;
        EXPECT_EQ (reading->alphaLeftOut, alphaLeftOut) << text;
        EXPECT_EQ (ColourText::parse (text)->getARGB(), reading->colour.getARGB()) << text;
    }
}

TEST (ColourText, EveryNameOfTheCatalogueIsItsOwnColour)
{
    for (const auto& swatch : ColourCatalogue::getSwatches())
    {
        const auto parsed = ColourText::parse ("juce::Colours::" + swatch.name);
        ASSERT_TRUE (parsed.has_value()) << swatch.name;
        EXPECT_EQ (parsed->getARGB(), swatch.colour.getARGB()) << swatch.name;

        // and JUCE agrees, where it knows the name
        const auto known = juce::Colours::findColourForName (swatch.name, juce::Colour (0x12345678));
        if (known != juce::Colour (0x12345678))
        {
            EXPECT_EQ (known.getARGB(), swatch.colour.getARGB()) << swatch.name;
        }
    }
}

TEST (ColourText, HugeOrBinaryTextIsRejectedAfterReadingLittleOfIt)
{
    // 1 MiB of anything is not a colour, even one that starts like one
    for (const auto* start : { "#1e90ff", "", "rgb(30, 144, 255", "dodgerblue" })
        EXPECT_FALSE (ColourText::parse (juce::String (start) + juce::String::repeatedString ("f", 1 << 20)).has_value())
            << start;

    // but a colour among a megabyte of blanks is still the colour
    const auto blanks = juce::String::repeatedString (" \n", 1 << 19);
    EXPECT_EQ (describe (ColourText::parse (blanks + "#1e90ff" + blanks)), describe (juce::Colour (0xff1e90ff)));

    // control characters, non-ASCII and a NUL partway
    for (const auto* text : { "#1e90ff\x01", "\xc3\xa9#1e90ff", "#1e9\xe2\x80\x8b" "0ff" })
        EXPECT_FALSE (ColourText::parse (juce::String::fromUTF8 (text)).has_value()) << text;

    const char withNul[] = "#1e90ff\0garbage";
    EXPECT_EQ (describe (ColourText::parse (juce::String::fromUTF8 (withNul, sizeof (withNul) - 1))),
               describe (juce::Colour (0xff1e90ff)));
}

// A clipboard can hand over malformed UTF-8: a lead byte at the very end
// claims bytes that are not there. Nothing may be read past the text's end
// (AddressSanitizer, in the asan preset, checks), and the excerpt marks what
// it cannot read.
TEST (ColourText, MalformedUTF8IsReadSafely)
{
    // the bytes as they are, as JUCE's clipboard hands them over (in debug
    // builds JUCE notes the malformed text with an assertion, and goes on)
    const auto raw = [] (const char* bytes) { return juce::String::fromUTF8 (bytes, (int) std::strlen (bytes)); };

    for (const auto* bytes : { "#1e90f\xf0", "\xf4", "rgb(30\xe2\x82", "\xc0\xaf#fff", "\xff\xfe\xfd" })
    {
        EXPECT_FALSE (ColourText::parse (raw (bytes)).has_value()) << bytes;
        EXPECT_TRUE (SafeText::excerpt (raw (bytes)).contains (juce::String::fromUTF8 ("\xef\xbf\xbd"))) << bytes;
    }

    EXPECT_EQ (SafeText::excerpt (raw ("caf\xc3\xa9 \xe2\x82\xac")), juce::String::fromUTF8 ("caf\xc3\xa9 \xe2\x82\xac"));
}

TEST (SafeText, ExcerptShowsTheStartOfWhatWasReadOnOneLine)
{
    EXPECT_EQ (SafeText::excerpt ("  hello\nworld\t "), "hello world");
    EXPECT_EQ (SafeText::excerpt ("abcdefghij", 4), juce::String::fromUTF8 ("abcd\xe2\x80\xa6"));
    EXPECT_EQ (SafeText::excerpt (juce::String::repeatedString ("x", 1 << 20)).length(), 25);
    EXPECT_EQ (SafeText::excerpt (juce::String::fromUTF8 ("a\x01" "b")), "a b");
    EXPECT_EQ (SafeText::excerpt (""), "");
}
