#include "scan/ColourLiterals.h"
#include "scan/CppTokens.h"
#include "scan/Gitignore.h"
#include "scan/ScanFormats.h"
#include "scan/SourcePositions.h"
#include "scan/SourceScan.h"
#include "tests/GitignoreReference.h"
#include "tests/Juce8ColourOverloads.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>

namespace
{
    // The JUCE these tests compile against
    const JuceVersion installedJuce { JUCE_MAJOR_VERSION, JUCE_MINOR_VERSION, JUCE_BUILDNUMBER };

    std::vector<ColourLiterals::Literal> literalsIn (std::string_view source, int* skipped = nullptr,
                                                     const JuceVersion& version = installedJuce)
    {
        std::vector<CppTokens::Token> tokens;
        CppTokens::tokenise (source, tokens);

        ColourLiterals::Found found;
        ColourLiterals::find (source, tokens, found, version);

        if (skipped != nullptr)
            *skipped = found.skipped;

        return found.literals;
    }

    // The kinds and texts of the tokens, one "kind:text" a token
    std::vector<std::string> tokensOf (std::string_view source)
    {
        static const char* const kinds[] { "id", "num", "str", "chr", "p" };
        std::vector<CppTokens::Token> tokens;
        CppTokens::tokenise (source, tokens);

        std::vector<std::string> result;

        for (const auto& token : tokens)
            result.push_back (std::string (kinds[(int) token.kind]) + ":" + CppTokens::spelling (source, token));

        return result;
    }
}

//==============================================================================
// What is code and what only looks like it
TEST (CppTokens, CommentsAndLiteralsAreNotCode)
{
    struct Case
    {
        const char* source;
        std::vector<std::string> tokens;
    };

    const Case cases[]
    {
        { "a // Colour (0x1e90ff)\nb",                  { "id:a", "id:b" } },
        { "a /* Colour\n(0x1e90ff) */ b",               { "id:a", "id:b" } },
        { "a /* ** / */ b",                             { "id:a", "id:b" } },
        // a backslash at the end of a // comment carries it onto the next line
        { "a // note \\\nColour (1)\nb",                { "id:a", "id:b" } },
        { "a // note \\\r\nColour (1)\r\nb",            { "id:a", "id:b" } },
        { "\"// not a comment\" x",                     { "str:\"// not a comment\"", "id:x" } },
        { "\"a \\\" b\" c",                             { "str:\"a \\\" b\"", "id:c" } },
        { "'\"' x '\\'' y",                             { "chr:'\"'", "id:x", "chr:'\\''", "id:y" } },
        { "u8\"a\" L'b' U\"c\" u\"d\"",                 { "str:u8\"a\"", "chr:L'b'", "str:U\"c\"", "str:u\"d\"" } },
        // raw strings: no escapes, any quote or bracket inside, and splices kept
        { "R\"(a \" ) \\ b)\" x",                       { "str:R\"(a \" ) \\ b)\"", "id:x" } },
        { "R\"xy(a )\" )x\" b)xy\" z",                  { "str:R\"xy(a )\" )x\" b)xy\"", "id:z" } },
        { "u8R\"(Colour (1))\" x",                      { "str:u8R\"(Colour (1))\"", "id:x" } },
        { "LR\"-(\\\n)-\" x",                           { "str:LR\"-(\\\n)-\"", "id:x" } },
        // numbers: separators, suffixes, exponents with signs, hex floats
        { "0xff'1e'90'ff 1'000u 1.5e-3f 0x1p+2 .5 x",   { "num:0xff'1e'90'ff", "num:1'000u", "num:1.5e-3f", "num:0x1p+2", "num:.5", "id:x" } },
        { "a-1 b+2",                                    { "id:a", "p:-", "num:1", "id:b", "p:+", "num:2" } },
        // lines joined by a backslash join the token they split
        { "Col\\\nour (0xff\\\r\n1e90ff)",              { "id:Colour", "p:(", "num:0xff1e90ff", "p:)" } },
        { "a \\\n b",                                   { "id:a", "id:b" } },
        // unfinished: a string or character ends with its line, a comment
        // or raw string with the text
        { "\"open\nx",                                  { "str:\"open", "id:x" } },
        { "'\nx",                                       { "chr:'", "id:x" } },
        { "a /* open",                                  { "id:a" } },
        { "R\"(open",                                   { "str:R\"(open" } },
        // R without a proper delimiter makes an ordinary string
        { "R\"a b(x)a b\" c",                           { "str:R\"a b(x)a b\"", "id:c" } },
        // bytes from 0x80 up are part of names; stray bytes are punctuation
        { "gr\xc3\xbcn @ \x01",                         { "id:gr\xc3\xbcn", "p:@", "p:\x01" } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (tokensOf (c.source), c.tokens) << c.source;
}

//==============================================================================
// Reading again only around an edit must give exactly what reading the whole
// edited text gives: the edits below each change how what follows them reads
namespace
{
    bool sameTokens (const std::vector<CppTokens::Token>& a, const std::vector<CppTokens::Token>& b)
    {
        return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const auto& x, const auto& y)
        {
            return x.kind == y.kind && x.raw == y.raw && x.spliced == y.spliced && x.begin == y.begin && x.end == y.end
                && x.contentBegin == y.contentBegin && x.contentEnd == y.contentEnd;
        });
    }

    // Replaces [at, at + length) of `text` by `insert`, and the tokens with it
    void editAndRetokenise (std::string& text, std::vector<CppTokens::Token>& tokens,
                            size_t at, size_t length, const std::string& insert)
    {
        const CppTokens::Edit edit { at, text.size() - at - length, text.size() };
        text.replace (at, length, insert);
        CppTokens::retokenise (text, tokens, edit);
    }
}

TEST (CppTokens, ReadingAgainAroundAnEditGivesWhatReadingItAllGives)
{
    const std::string before = "auto a = Colour (0xff1e90ff); // one\n"
                               "auto s = \"text\"; auto r = R\"x(raw)x\";\n"
                               "/* two */ int n = 1'000; char c = 'q';\n"
                               "auto b = Colours::red.withAlpha (0.5f);\n";
    struct Case
    {
        const char* what;
        const char* find;       // the edit replaces the first place of this text…
        const char* replace;    // …by this
    };

    const Case cases[]
    {
        { "a comment opened runs over all that follows",  "auto s",       "/*auto s" },
        { "a comment's end taken away",                   "*/",           "" },
        { "a line comment's end joined by a splice",      "one\n",        "one\\\n" },
        { "a quote opened",                               "0xff1e90ff",   "\"0xff1e90ff" },
        { "a name becomes a string's prefix",             "= \"text\"",   "= u8\"text\"" },
        { "a raw string left unclosed",                   ")x\"",         ")" },
        { "a raw string's delimiter changed",             "R\"x(",        "R\"y(" },
        { "a splice inside a number",                     "1'000",        "1'\\\n000" },
        { "a character's quote taken away",               "'q'",          "'q" },
        { "a name grows at its end",                      "Colours",      "Colourss" },
        { "two tokens become one",                        "red.with",     "redwith" },
        { "everything deleted",                           "",             "" },
        { "an insertion at the very start",               "auto a",       "x auto a" },
    };

    for (const auto& c : cases)
    {
        auto text = before;
        std::vector<CppTokens::Token> tokens;
        CppTokens::tokenise (text, tokens);

        const std::string find = c.find;
        const auto at = text.find (find);
        ASSERT_NE (at, std::string::npos) << c.what;
        editAndRetokenise (text, tokens, at, find.empty() ? text.size() : find.size(), c.replace);

        std::vector<CppTokens::Token> whole;
        CppTokens::tokenise (text, whole);
        EXPECT_TRUE (sameTokens (tokens, whole)) << c.what;
    }

    // Then a long run of edits, each read again from the last one's tokens:
    // the pieces that change how a text reads, put in and taken out anywhere
    const char* const pieces[] { "\"", "'", "/*", "*/", "//", "\\\n", "\\\r\n", "R\"x(", ")x\"", "\n", "u8", "L",
                                 "0x", "1e", "-", "(", ")", " ", "Colour (0xff102030)", "#abc", "\r" };
    std::mt19937 random (20261217);
    auto text = before + before;
    std::vector<CppTokens::Token> tokens, whole;
    CppTokens::tokenise (text, tokens);

    for (int i = 0; i < 4000; ++i)
    {
        const auto at = (size_t) random() % (text.size() + 1);
        const auto length = std::min ((size_t) random() % 4, text.size() - at);
        const std::string insert = random() % 3 == 0 ? "" : pieces[random() % std::size (pieces)];
        editAndRetokenise (text, tokens, at, length, insert);

        CppTokens::tokenise (text, whole);
        ASSERT_TRUE (sameTokens (tokens, whole)) << "edit " << i << " at " << at << " of:\n" << text;

        if (text.size() > 4000)
            text.erase (text.size() / 2), CppTokens::tokenise (text, tokens);
    }
}

//==============================================================================
// The scanner against the compiler: each expression below is compiled here
// with JUCE, and the scanner must read its text to the same colour. The
// overloads, the conversions of literals to uint8 and float, and the
// rounding are the compiler's and JUCE's, not a copy of them.
#if defined (__GNUC__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Woverflow"
 #pragma GCC diagnostic ignored "-Wconversion"
 #pragma GCC diagnostic ignored "-Wsign-conversion"
 #pragma GCC diagnostic ignored "-Wfloat-conversion"
 #pragma GCC diagnostic ignored "-Wnarrowing"
#endif

#define JUCE_CODE(...) { #__VA_ARGS__, [] { using namespace juce; return (__VA_ARGS__).getARGB(); } }

namespace
{
    struct CompiledCase
    {
        const char* code;
        juce::uint32 (*compiled)();
    };

    const CompiledCase compiledCases[]
    {
        JUCE_CODE (Colour (0xff2c2c2c)),
        JUCE_CODE (juce::Colour (0x1e90ff)),
        JUCE_CODE (Colour { 0xff'1e'90'ffu }),
        JUCE_CODE (Colour (4280193279U)),
        JUCE_CODE (Colour (0777)),
        JUCE_CODE (Colour (0b1000'0000'1111'1111'0000'0000'0000'0000)),
        JUCE_CODE (Colour (0XFF1E90FFull)),
        JUCE_CODE (Colour (30, 144, 255)),
        JUCE_CODE (Colour (300, -1, 0x1ff)),
        JUCE_CODE (Colour ((uint8) 30, (uint8) 144, (uint8) 255, (uint8) 128)),
        JUCE_CODE (Colour ((uint8) 30, (uint8) 144, (uint8) 255, 0.5f)),
        JUCE_CODE (Colour ((uint8) 30, (uint8) 144, (uint8) 255, 1.5f)),
        JUCE_CODE (Colour (static_cast<uint8> (10), uint8 (20), (juce::uint8) 30, 0.25f)),
        JUCE_CODE (Colour (0.6f, 0.9f, 1.0f, (uint8) 200)),
        JUCE_CODE (Colour (0.6f, 0.9f, 1.0f, 0.25f)),
        JUCE_CODE (Colour ((float) 0.5, 1.0f, 1.0f, 1.0f)),
        JUCE_CODE (Colour (-(uint8) 1, +2, (3))),
        JUCE_CODE (Colour::fromRGB (0x1e, 0x90, 0xff)),
        JUCE_CODE (juce::Colour::fromRGB (2.9, 0, 0)),
        JUCE_CODE (Colour::fromRGBA (30, 144, 255, 128)),
        JUCE_CODE (Colour::fromFloatRGBA (0.2f, 0.4f, 1.5f, 0.5f)),
        JUCE_CODE (Colour::fromFloatRGBA (1, 0.5, 0, 1)),
        JUCE_CODE (Colour::fromHSV (0.58f, 0.88f, 1.0f, 1.0f)),
        JUCE_CODE (Colour::fromHSV (.5f, 1.f, 1e0f, 0x1p-1f)),
        JUCE_CODE (Colour::fromHSL (0.58f, 1.0f, 0.56f, 1.0f)),
        JUCE_CODE (Colour::fromHSL (1.25f, 0.5f, 0.25f, 0.75f)),
        JUCE_CODE (Colour::fromString ("#febc27")),
        JUCE_CODE (Colour::fromString ("ff1e90ff")),
        JUCE_CODE (Colour::fromString (R"(0x80ff0000)")),
        JUCE_CODE (Colours::dodgerblue),
        JUCE_CODE (juce::Colours::transparentWhite),
        JUCE_CODE (juce::Colours::red.withAlpha (0.5f)),
        JUCE_CODE (Colours::red.withAlpha ((uint8) 0x40)),
        JUCE_CODE (Colour (0xff102030).withAlpha (0.25f)),
        JUCE_CODE (::juce::Colour (30, 144, 255).withAlpha (static_cast<float> (0.125))),
        JUCE_CODE (Colour::greyLevel (0.9f)),
        JUCE_CODE (juce::Colour::greyLevel (0.25)),
        JUCE_CODE (Colour::greyLevel (2)),
        JUCE_CODE (Colour ((const uint8) 40, (const juce::uint8) 50, (uint8 const) 60, 0.5f)),
        JUCE_CODE (Colour (static_cast<const uint8> (10), (volatile uint8) 20, (const unsigned char) 30, (const uint8) 40)),
        JUCE_CODE (Colour::fromFloatRGBA ((const float) 0.25, 0.5f, 1.0f, (const float) 1)),
        JUCE_CODE (Colour ((juce::uint8) 40, (juce::uint8) 40, (juce::uint8) 40, 120.0f)),
        JUCE_CODE (Colour::fromRGBA (30, 144, 255, 300)),
    };

    // The same calls compiled as a JUCE 8.0.12 project compiles them
    #define JUCE8_CODE(...) { #__VA_ARGS__, [] { using namespace juce8; return (__VA_ARGS__).getARGB(); } }

    const CompiledCase compiledAsJuce8[]
    {
        JUCE8_CODE (Colour::fromHSV (0.1f, 0.2f, 0.3f, (uint8) 128)),
        JUCE8_CODE (Colour::fromHSV (0.1f, 0.2f, 0.3f, 0.5f)),
        JUCE8_CODE (Colour::fromHSL (0.6f, 0.5f, 0.5f, (const uint8) 0x40)),
        JUCE8_CODE (Colour::fromHSL (0.6f, 0.5f, 0.5f, 1.0f)),
        JUCE8_CODE (Colour (0.6f, 0.9f, 1.0f, (uint8) 200)),
        JUCE8_CODE (Colour::fromFloatRGBA (1, 0.5, 0, 1)),
    };

    #undef JUCE8_CODE

    // Colours with an alpha that is computed: the colour before it
    #define JUCE_BASE(code, base) { code, [] { using namespace juce; return (base).getARGB(); } }

    const CompiledCase computedAlphas[]
    {
        JUCE_BASE ("Colours::red.withAlpha (alphaMult)",                         Colours::red),
        JUCE_BASE ("Colour (0xff595c6b).withAlpha (alphaMult)",                 Colour (0xff595c6b)),
        JUCE_BASE ("juce::Colour (0x80595c6b).withAlpha (getAlpha() * 0.5f)",   Colour (0x80595c6b)),
        JUCE_BASE ("Colour ((uint8) 30, (uint8) 144, (uint8) 255, alpha)",        Colour ((uint8) 30, (uint8) 144, (uint8) 255)),
        JUCE_BASE ("Colour (0.58f, 0.88f, 1.0f, alpha)",                          Colour (0.58f, 0.88f, 1.0f, 1.0f)),
        JUCE_BASE ("Colour::fromRGBA (30, 144, 255, a)",                          Colour::fromRGB (30, 144, 255)),
        JUCE_BASE ("Colour::fromFloatRGBA (0.1f, 0.2f, 0.3f, opacity)",           Colour::fromFloatRGBA (0.1f, 0.2f, 0.3f, 1.0f)),
        JUCE_BASE ("Colour::fromHSV (0.58f, 0.88f, 1.0f, level)",                 Colour::fromHSV (0.58f, 0.88f, 1.0f, 1.0f)),
    };

    #undef JUCE_BASE
}

#undef JUCE_CODE

#if defined (__GNUC__)
 #pragma GCC diagnostic pop
#endif

TEST (ColourLiterals, ReadsEachFormAsTheCompilerAndJuceDo)
{
    for (const auto& c : compiledCases)
    {
        const std::string_view code (c.code);
        const auto found = literalsIn (code);

        ASSERT_EQ (found.size(), 1u) << code;
        EXPECT_EQ (found[0].colour.getARGB(), c.compiled()) << code;
        EXPECT_EQ (found[0].begin, 0u) << code;
        EXPECT_EQ (found[0].end, code.size()) << code;
    }
}

// Calls that g++ refuses as ambiguous with JUCE 7's overloads (int converts
// to uint8 and to float alike; so does double), and calls with arguments that
// are not literals: skipped and counted, never guessed
TEST (ColourLiterals, SkipsWhatIsNotALiteralOrWouldNotCompile)
{
    const char* const skipped[]
    {
        "Colour (30, 144, 255, 128)",
        "Colour (30, 144, 255, 0.5f)",
        "Colours::red.withAlpha (128)",
        "Colours::red.withAlpha (0.5)",
        "Colour (x)",
        "Colour (0xff000000 | x)",
        "Colour::fromRGB (r, 0, 0)",
        "Colour::fromString (name)",
        "Colour::fromString (\"\\x31\")",
        "Colour (30, 144, 255, alpha)",         // ambiguous whatever the alpha's type
        "Colour (r, 144, 255, 0.5f)",
        "Colour::greyLevel (level)",
        "Colour (on ? x : 0xff000000)",
        "Colour (0x1'0000'0000'0000'0000)",
        "Colour::fromRGB (1e300, 0, 0)",        // no defined conversion to uint8
        "Colour::fromHSV (1e300, 1.0f, 1.0f, 1.0f)",
    };

    for (const auto* code : skipped)
    {
        int count = 0;
        EXPECT_TRUE (literalsIn (code, &count).empty()) << code;
        EXPECT_EQ (count, 1) << code;
    }

    // Declarations and definitions are neither colours nor skipped calls
    const char* const notCalls[]
    {
        "Colour::Colour (uint8 red, uint8 green, uint8 blue) noexcept",
        "static Colour fromHSV (float hue, float saturation, float brightness, float alpha) noexcept;",
        "Colour getColour (int index) const;",
        "Colour (const Colour&) = default;",
        "class Colour { };",
        "theme.Colour (0xff000000)",
        "MyTheme::Colour (0xff000000)",
        "Colours::Red + Colours::findColourForName (\"red\", {})",
        "Colour ()",
    };

    for (const auto* code : notCalls)
    {
        int count = 0;
        EXPECT_TRUE (literalsIn (code, &count).empty()) << code;
        EXPECT_EQ (count, 0) << code;
    }
}

// JUCE 8.0.11 added uint8-alpha overloads of fromHSV and fromHSL: a uint8
// alpha is a byte there and a float clipped to 1 before; a double alpha no
// longer compiles
TEST (ColourLiterals, ReadsEachCallWithTheOverloadsOfTheJuceVersion)
{
    const JuceVersion juce8012 { 8, 0, 12 }, juce806 { 8, 0, 6 }, juce705 { 7, 0, 5 };

    for (const auto& c : compiledAsJuce8)
    {
        const auto found = literalsIn (c.code, nullptr, juce8012);

        ASSERT_EQ (found.size(), 1u) << c.code;
        EXPECT_EQ (found[0].colour.getARGB(), c.compiled()) << c.code;
    }

    struct Case
    {
        const char* code;
        JuceVersion version;
        std::optional<juce::uint32> argb;      // nothing: skipped as ambiguous
    };

    const Case cases[]
    {
        { "Colour::fromHSV (0.1f, 0.2f, 0.3f, (uint8) 128)", juce8012, 0x804c463d },
        { "Colour::fromHSV (0.1f, 0.2f, 0.3f, (uint8) 128)", juce806,  0xff4c463d },
        { "Colour::fromHSV (0.1f, 0.2f, 0.3f, (uint8) 128)", juce705,  0xff4c463d },
        { "Colour::fromHSV (0.0f, 0.0f, 0.0f, 0.5)",         juce705,  0x80000000 },
        { "Colour::fromHSV (0.0f, 0.0f, 0.0f, 0.5)",         juce8012, std::nullopt },
        { "Colour::fromHSL (0.0f, 0.0f, 0.0f, 1)",           juce8012, std::nullopt },
        { "Colour::fromFloatRGBA (0.0f, 0.0f, 0.0f, 0.5)",   juce8012, 0x80000000 },
    };

    for (const auto& c : cases)
    {
        int skipped = 0;
        const auto found = literalsIn (c.code, &skipped, c.version);
        const auto where = std::string (c.code) + " with JUCE " + c.version.toString();

        if (c.argb)
        {
            ASSERT_EQ (found.size(), 1u) << where;
            EXPECT_EQ (found[0].colour.getARGB(), *c.argb) << where;
        }
        else
        {
            EXPECT_TRUE (found.empty()) << where;
            EXPECT_EQ (skipped, 1) << where;
        }
    }
}

// withAlpha (gain), a variable alpha argument: the colour is plain, so it is
// reported at the alpha it had before, marked as computed
TEST (ColourLiterals, AComputedAlphaLeavesTheColourKnown)
{
    for (const auto& c : computedAlphas)
    {
        int skipped = 0;
        const std::string_view code (c.code);
        const auto found = literalsIn (code, &skipped);

        ASSERT_EQ (found.size(), 1u) << code;
        EXPECT_TRUE (found[0].alphaUnknown) << code;
        EXPECT_EQ (found[0].colour.getARGB(), c.compiled()) << code;
        EXPECT_EQ (found[0].end, code.size()) << code;
        EXPECT_EQ (skipped, 0) << code;
    }

    // A computed alpha takes the place of a six-digit one, so no trap
    const auto found = literalsIn ("Colour (0x1e90ff).withAlpha (alpha)");
    ASSERT_EQ (found.size(), 1u);
    EXPECT_FALSE (found[0].alphaLeftOut);
}

// Colour (on ? 0xff00ff00 : 0x333333): two colours, one a branch each, where
// a name cannot stand (Colour's constructor from a number is explicit)
TEST (ColourLiterals, ATernaryOfLiteralsGivesEachBranch)
{
    const std::string code = "auto c = juce::Colour (isOn ? 0xff00ff00 : 0x333333).withAlpha (0.5f);";
    const auto found = literalsIn (code);

    ASSERT_EQ (found.size(), 2u);
    EXPECT_EQ (found[0].colour.getARGB(), juce::Colour (0xff00ff00).withAlpha (0.5f).getARGB());
    EXPECT_EQ (code.substr (found[0].begin, found[0].end - found[0].begin), "0xff00ff00");
    EXPECT_EQ (code.substr (found[1].begin, found[1].end - found[1].begin), "0x333333");
    EXPECT_TRUE (found[0].withAlpha && found[1].withAlpha);
    EXPECT_FALSE (found[0].nameFits || found[1].nameFits);

    // A six-digit branch is the trap, with the other as it is
    const auto trap = literalsIn ("Colour (dark ? 0x202020 : 0xffe0e0e0)");
    ASSERT_EQ (trap.size(), 2u);
    EXPECT_TRUE (trap[0].alphaLeftOut);
    EXPECT_EQ (trap[0].fixText, "0xff202020");
    EXPECT_FALSE (trap[1].alphaLeftOut);

    EXPECT_EQ (literalsIn ("Colour::greyLevel (on ? 0.2f : 0.8f)").size(), 2u);
}

// LookAndFeel_V4::ColourScheme: nine colours in the order of its UIColour
// roles, each made by Colour's constructor; a number with six hex digits
// compiles there to a transparent colour, the trap again
TEST (ColourLiterals, AColourSchemeListGivesNineColoursByRole)
{
    using Scheme = juce::LookAndFeel_V4::ColourScheme;

    struct Case
    {
        std::string code;
        Scheme compiled;
    };

    const Case cases[]
    {
        { "LookAndFeel_V4::ColourScheme LookAndFeel_V4::getDarkColourScheme()\n{\n"
          "    return { 0xff323e44, 0xff263238, 0xff323e44,\n"
          "             0xff8e989b, 0xffffffff, 0xff42a2c8,\n"
          "             0xffffffff, 0xff181f22, 0xffffffff };\n}\n",
          juce::LookAndFeel_V4::getDarkColourScheme() },
        { "lf.setColourScheme ({ 0x2f2f3a, 0x191926, 0xd0d0d0, 0x66667c, 0xc8ffffff, 0xd8d8d8, 0xffffff, 0x606073, 0x000000 });",
          Scheme { 0x2f2f3a, 0x191926, 0xd0d0d0, 0x66667c, 0xc8ffffff, 0xd8d8d8, 0xffffff, 0x606073, 0x000000 } },
        { "juce::LookAndFeel_V4::ColourScheme scheme (0xff505050, 0xff424242, 0xff606060, 0xffa6a6a6, 0xffffffff,\n"
          "                                           0xff21ba90, 0xff000000, 0xffffffff, 0xffffffff);",
          Scheme (0xff505050, 0xff424242, 0xff606060, 0xffa6a6a6, 0xffffffff, 0xff21ba90, 0xff000000, 0xffffffff, 0xffffffff) },
        { "auto scheme = LookAndFeel_V4::ColourScheme { juce::Colour (0xffefefef), Colours::white, Colour (0xffffffff),\n"
          "    Colour (0xffdddddd), Colours::black, Colour (0xffa9a9a9), Colours::white, Colour (0xff42a2c8), Colours::black };",
          Scheme { juce::Colour (0xffefefef), juce::Colours::white, juce::Colour (0xffffffff), juce::Colour (0xffdddddd),
                   juce::Colours::black, juce::Colour (0xffa9a9a9), juce::Colours::white, juce::Colour (0xff42a2c8), juce::Colours::black } },
    };

    const char* const roles[] { "windowBackground", "widgetBackground", "menuBackground", "outline", "defaultText",
                                "defaultFill", "highlightedText", "highlightedFill", "menuText" };

    for (const auto& c : cases)
    {
        int skipped = 0;
        const auto found = literalsIn (c.code, &skipped);

        ASSERT_EQ (found.size(), 9u) << c.code;
        EXPECT_EQ (skipped, 0) << c.code;

        for (int i = 0; i < 9; ++i)
        {
            const auto compiled = c.compiled.getUIColour ((Scheme::UIColour) i);
            const auto& literal = found[(size_t) i];

            ASSERT_NE (literal.role, nullptr) << c.code << " #" << i;
            EXPECT_STREQ (literal.role, roles[i]) << c.code;
            EXPECT_EQ (literal.colour.getARGB(), compiled.getARGB()) << c.code << " " << roles[i];

            // Six digits make alpha 0, and the trap says so
            const auto written = c.code.substr (literal.begin, literal.end - literal.begin);
            const bool sixDigits = written.size() == 8 && written.rfind ("0x", 0) == 0;
            EXPECT_EQ (literal.alphaLeftOut, sixDigits) << written;

            if (sixDigits)
            {
                EXPECT_EQ (literal.fixText, "0xff" + written.substr (2));
            }
        }
    }

    // A list written juce::…ColourScheme wants names written juce:: too
    EXPECT_TRUE (literalsIn (cases[2].code)[0].inQualifiedScheme);
    EXPECT_FALSE (literalsIn (cases[0].code)[0].inQualifiedScheme);

    // An entry that is not written out is counted as skipped; fewer than
    // nine are not a scheme (it would not compile)
    int skipped = 0;
    EXPECT_EQ (literalsIn ("ColourScheme { bg, 0xff263238, 0xff323e44, 0xff8e989b, 0xffffffff, 0xff42a2c8, 0xffffffff, 0xff181f22, 0xffffffff }", &skipped).size(), 8u);
    EXPECT_EQ (skipped, 1);
    EXPECT_TRUE (literalsIn ("ColourScheme { 0xff323e44, 0xff263238 }").empty());
}

// JUCE clips a float alpha to 0–1, and C++ wraps an integer into a uint8:
// neither is what was written
TEST (ColourLiterals, AnAlphaJuceCannotTakeAsWrittenIsMarked)
{
    struct Case
    {
        const char* code;
        const char* alpha;      // nothing: in range
    };

    const Case cases[]
    {
        { "Colour ((juce::uint8) 40, (juce::uint8) 40, (juce::uint8) 40, 120.0f)",   "120.0f" },
        { "Colours::red.withAlpha (1.5f)",                                          "1.5f" },
        { "Colours::red.withAlpha ((uint8) 300)",                                   "(uint8) 300" },
        { "Colour::fromRGBA (30, 144, 255, 300)",                                   "300" },
        { "Colour::fromFloatRGBA (0.1f, 0.2f, 0.3f, -0.5f)",                        "-0.5f" },
        { "Colour (0.5f, 1.0f, 1.0f, (uint8) -1)",                                  "(uint8) -1" },
        { "Colours::red.withAlpha (0.5f)",                                          nullptr },
        { "Colours::red.withAlpha (1.0f)",                                          nullptr },
        { "Colour::fromRGBA (30, 144, 255, 255)",                                   nullptr },
        { "Colour::fromHSV (0.5f, 1.0f, 1.0f, 0.0f)",                               nullptr },
        { "Colour (300, 144, 255)",                                                 nullptr },
    };

    for (const auto& c : cases)
    {
        const std::string code (c.code);
        const auto found = literalsIn (code);

        ASSERT_EQ (found.size(), 1u) << code;
        EXPECT_EQ (found[0].alphaOutOfRange, c.alpha != nullptr) << code;

        if (c.alpha != nullptr)
        {
            EXPECT_EQ (code.substr (found[0].alphaBegin, found[0].alphaEnd - found[0].alphaBegin), c.alpha) << code;
        }
    }
}

// "fill:#0000" "00" is "fill:#000000" to C++, as generated SVG often splits it
TEST (ColourLiterals, AdjacentStringLiteralsAreReadAsOne)
{
    const std::string code = "const char* svg = \"<path fill=\\\"#0000\"\n    \"00\\\"/><rect fill='#1e90ff'/>\" u8\"#ff0000\";";
    const auto found = literalsIn (code);

    ASSERT_EQ (found.size(), 3u);
    EXPECT_EQ (found[0].colour.getARGB(), 0xff000000u);
    EXPECT_EQ (code.substr (found[0].begin, found[0].end - found[0].begin), "#0000\"\n    \"00");
    EXPECT_EQ (code.substr (found[1].begin, found[1].end - found[1].begin), "#1e90ff");
    EXPECT_EQ (code.substr (found[2].begin, found[2].end - found[2].begin), "#ff0000");
}

// The Projucer's GUI editor writes alpha 0 with its leading zeros dropped,
// and a gradient from a colour to itself opaque is a fade: there alpha 0 is
// meant. Anywhere else six digits are the slip they usually are.
TEST (ColourLiterals, TransparencyLooksMeantInGuiEditorFilesAndFades)
{
    struct Case
    {
        const char* code;
        std::vector<bool> meant;        // for each trap, in order
    };

    const Case cases[]
    {
        { "g.setGradientFill (ColourGradient (Colour (0x1e90ff), 0.0f, 0.0f, Colour (0xff1e90ff), 0.0f, 10.0f, false));", { true } },
        { "g.setGradientFill (juce::ColourGradient::vertical (Colour (0xff1e90ff), 0.0f, Colour (0x1e90ff), 10.0f));", { true } },
        { "ColourGradient fade (Colour (0x1e90ff), 0, 0, Colour (0xff000000), 0, 10, false);", { false } },
        { "g.setColour (Colour (0x1e90ff)); g.fillRect (r); auto other = Colour (0xff1e90ff);", { false } },
        { "//[Headers] You can add your own extra header files here...\n//[/Headers]\n"
          "label->setColour (Label::outlineColourId, Colour (0x1e90ff));", { true } },
        { "void paint (Graphics& g) override { g.setColour (Colour (0x808080)); }\n"
          "/*\n  BEGIN_JUCER_METADATA\n  END_JUCER_METADATA\n*/", { true } },
    };

    for (const auto& c : cases)
    {
        std::vector<bool> meant;

        for (const auto& literal : literalsIn (c.code))
            if (literal.alphaLeftOut)
                meant.push_back (literal.transparencyMeant);

        EXPECT_EQ (meant, c.meant) << c.code;
    }
}

TEST (ColourLiterals, SixHexDigitsAreTheAlphaTrapWithTheOpaqueFormAsFix)
{
    struct Case
    {
        const char* code;
        bool trap;
        const char* fix;    // the literal to write instead
    };

    const Case cases[]
    {
        { "Colour (0x1e90ff)",                  true,  "0xff1e90ff" },
        { "juce::Colour (0X1E90FFu)",           true,  "0XFF1E90FFu" },
        { "Colour (0x1e'90'ff)",                true,  "0xff1e'90'ff" },
        { "Colour::fromString (\"#febc27\")",   true,  "\"#fffebc27\"" },
        { "Colour::fromString (\"0x1e90ff\")",  true,  "\"0xff1e90ff\"" },
        { "Colour::fromString (\"1E90FF\")",    true,  "\"FF1E90FF\"" },
        { "Colour (0xff1e90ff)",                false, "" },
        { "Colour (0x0)",                       false, "" },
        { "Colour (1937151)",                   false, "" },
        { "Colour::fromString (\"#1e90ff80\")", false, "" },
        // taken in by withAlpha: no longer transparent
        { "Colour (0x1e90ff).withAlpha (1.0f)", false, "" },
    };

    for (const auto& c : cases)
    {
        const std::string_view code (c.code);
        const auto found = literalsIn (code);
        ASSERT_EQ (found.size(), 1u) << c.code;
        EXPECT_EQ (found[0].alphaLeftOut, c.trap) << c.code;

        if (c.trap)
        {
            const auto replaced = std::string (code.substr (0, found[0].fixBegin)) + found[0].fixText
                                + std::string (code.substr (found[0].fixEnd));
            EXPECT_EQ (found[0].fixText, c.fix) << c.code;
            ASSERT_EQ (literalsIn (replaced).size(), 1u) << replaced;
            EXPECT_EQ (literalsIn (replaced)[0].colour, found[0].colour.withAlpha ((juce::uint8) 0xff)) << replaced;
        }
    }
}

TEST (ColourLiterals, CssColoursInStringsButNotInCommentsOrCode)
{
    const std::string_view source =
        "// \"#ff0000\" in a comment\n"
        "auto theme = R\"json({ \"background\": \"#1e90ff\", \"text\": \"rgb(255 255 255 / 50%)\" })json\";\n"
        "auto link = \"see issue #123456 or hsl(210deg 100% 56%)\";\n"
        "auto not1 = \"&#123; #12345 #abcdefg x#fff\";\n"
        "auto id = 0x1e90ff;\n";

    const auto found = literalsIn (source);
    std::vector<std::pair<std::string, juce::uint32>> seen;

    for (const auto& literal : found)
    {
        EXPECT_EQ (literal.form, ColourLiterals::Form::css);
        seen.emplace_back (std::string (source.substr (literal.begin, literal.end - literal.begin)), literal.colour.getARGB());
    }

    const std::vector<std::pair<std::string, juce::uint32>> expected {
        { "#1e90ff", 0xff1e90ff },
        { "rgb(255 255 255 / 50%)", 0x80ffffff },
        { "#123456", 0xff123456 },      // looks like a colour, is read as one
        { "hsl(210deg 100% 56%)", juce::Colour::fromString ("ff1f8fff").getARGB() } };

    EXPECT_EQ (seen, expected);
}

TEST (ColourLiterals, ADeclarationsNameStandsBetweenItsBrackets)
{
    const std::string_view source = "juce::Colour background { 0xff1e90ff };\nColour c (Colour (0xff000000));";
    const auto found = literalsIn (source);

    ASSERT_EQ (found.size(), 2u);
    EXPECT_EQ (source.substr (found[0].begin, found[0].end - found[0].begin), "juce::Colour background { 0xff1e90ff }");
    EXPECT_EQ (source.substr (found[0].replaceBegin, found[0].replaceEnd - found[0].replaceBegin), "0xff1e90ff");
    EXPECT_EQ (source.substr (found[1].begin, found[1].end - found[1].begin), "Colour (0xff000000)");
}

// Bytes that are not UTF-8 (in a name, a string for fromString, CSS text)
// never reach a juce::String unchecked: a debug build's JUCE stops there with
// an assertion, and a release build's reads 0xb3 as a '3'. Whatever is read
// from them is no colour; a fromString with them is a call skipped.
TEST (ColourLiterals, BytesThatAreNotUtf8AreNeverTakenForText)
{
    struct Case
    {
        const char* source;
        int skipped;
    };

    const Case cases[]
    {
        { "Colours::white\xb3",                        0 },
        { "Colours::white\xc3",                        0 },
        { "Colour::fromString (\"ff\xb3\")",           1 },
        { "Colour::fromString (\"1e90ff\xe2\x82\")",   1 },
        { "Colour::fromString (R\"(\xff" "1e90ff)\")", 1 },
        { "auto s = \"rgb(1\xb3 2 3)\";",              0 },
        { "auto s = \"hsl(210 100% 5\xb6%)\";",        0 },
    };

    // JUCE's debug builds write their assertions to std::cerr
    std::ostringstream logged;
    auto* const before = std::cerr.rdbuf (logged.rdbuf());

   #if JUCE_DEBUG
    // (and they are seen here)
    juce::ignoreUnused (juce::String::fromUTF8 ("\xb3", 1));
    const bool assertionSeen = logged.str().find ("JUCE Assertion failure") != std::string::npos;
    logged.str ({});
   #endif

    std::vector<std::pair<std::string, int>> read;

    for (const auto& c : cases)
    {
        int skipped = 0;
        const auto found = literalsIn (c.source, &skipped);
        EXPECT_TRUE (found.empty()) << c.source;
        read.emplace_back (logged.str(), skipped);
        logged.str ({});
    }

    std::cerr.rdbuf (before);

   #if JUCE_DEBUG
    EXPECT_TRUE (assertionSeen);
   #endif

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        EXPECT_EQ (read[i].first, "") << cases[i].source;
        EXPECT_EQ (read[i].second, cases[i].skipped) << cases[i].source;
    }

    // Well-formed UTF-8 beside them is read as ever
    EXPECT_EQ (literalsIn ("Colour::fromString (\"ff1e90ff\") \xb3 \"#1e90ff \xb3 \xc3\xa9\"").size(), 2u);
}

//==============================================================================
TEST (SourcePositions, ColumnsCountUtf16UnitsAndLinesEndAsEditorsSay)
{
    // "é" is 2 bytes and 1 unit, "😀" 4 bytes and 2 units, a stray 0xff 1 and 1
    const std::string text = "ab\r\n\xc3\xa9x\n\xf0\x9f\x98\x80y\r\xffz\n";
    const SourcePositions::LineIndex lines (text);

    struct Case
    {
        std::uint32_t offset;
        int line, utf16, utf8;
    };

    const Case cases[]
    {
        { 0, 0, 0, 0 },  { 2, 0, 2, 2 },  { 4, 1, 0, 0 },  { 6, 1, 1, 2 },
        { 8, 2, 0, 0 },  { 12, 2, 2, 4 }, { 14, 3, 0, 0 }, { 15, 3, 1, 1 },
        { 17, 4, 0, 0 }, { 99, 4, 0, 0 } };

    for (const auto& c : cases)
    {
        const auto utf16 = lines.positionOf (c.offset, SourcePositions::Unit::utf16);
        const auto utf8 = lines.positionOf (c.offset, SourcePositions::Unit::utf8);
        EXPECT_EQ (utf16.line, c.line) << c.offset;
        EXPECT_EQ (utf16.column, c.utf16) << c.offset;
        EXPECT_EQ (utf8.column, c.utf8) << c.offset;

        if (c.offset <= text.size())
        {
            EXPECT_EQ (lines.offsetOf (utf16, SourcePositions::Unit::utf16), c.offset);
            EXPECT_EQ (lines.offsetOf (utf8, SourcePositions::Unit::utf8), c.offset);
        }
    }

    EXPECT_EQ (lines.numLines(), 5);

    // Past a line's end: its end; inside a surrogate pair: after it; past the text: its end
    EXPECT_EQ (lines.offsetOf ({ 0, 40 }, SourcePositions::Unit::utf16), 2u);
    EXPECT_EQ (lines.offsetOf ({ 2, 1 }, SourcePositions::Unit::utf16), 12u);
    EXPECT_EQ (lines.offsetOf ({ 9, 0 }, SourcePositions::Unit::utf16), (std::uint32_t) text.size());
    EXPECT_EQ (lines.offsetOf ({ -1, 5 }, SourcePositions::Unit::utf16), 0u);
}

// Text made of characters whose bytes and UTF-16 units are known (well-formed
// UTF-8, and malformed bytes that each count as one), with every answer a
// LineIndex owes for it worked out in one pass along it
namespace
{
    struct KnownText
    {
        std::string text;
        std::vector<int> lineAt, columnAt;                  // at every offset, the end included
        std::vector<std::uint32_t> lineStarts, lineEnds;
        std::vector<std::uint32_t> starts;                  // where the characters start, and the end

        KnownText (std::mt19937& random, size_t size, unsigned lineBreakOneIn)
        {
            struct Piece
            {
                const char* bytes;
                bool wellFormed;    // one character; else each byte counts one
            };

            // None starts with a continuation byte, so that no two pieces side by
            // side read as anything but themselves
            static const Piece pieces[]
            {
                { "a", true }, { " ", true }, { "(", true }, { "\xc3\xa9", true }, { "\xe2\x82\xac", true },
                { "\xf0\x9f\x98\x80", true }, { "\xff", false }, { "\xc0\xaf", false }, { "\xe2\x82", false },
                { "\xf0\x9f\x98", false }, { "\xed\xa0\x80", false }, { "\xe0\x80\x80", false },
                { "\xf4\x90\x80\x80", false },
            };

            lineStarts.push_back (0);
            int column = 0;

            const auto add = [&] (std::string_view bytes, int units, bool breaksLine, bool endsLine)
            {
                starts.push_back ((std::uint32_t) text.size());

                if (breaksLine && lineEnds.size() < lineStarts.size())
                    lineEnds.push_back ((std::uint32_t) text.size());

                // An offset inside a character counts the bytes before it
                for (size_t k = 0; k < bytes.size(); ++k)
                {
                    lineAt.push_back ((int) lineStarts.size() - 1);
                    columnAt.push_back (column + (int) k);
                }

                text += bytes;
                column += units;

                if (endsLine)
                {
                    lineStarts.push_back ((std::uint32_t) text.size());
                    column = 0;
                }
            };

            while (text.size() < size)
            {
                if (lineBreakOneIn > 0 && random() % lineBreakOneIn == 0)
                {
                    switch (random() % 3)
                    {
                        case 0:  add ("\n", 1, true, true); break;
                        case 1:  add ("\r", 1, true, false); add ("\n", 1, true, true); break;
                        default: add ("\r", 1, true, true); add ("a", 1, false, false); break;
                    }

                    continue;
                }

                const auto& piece = pieces[random() % std::size (pieces)];
                const std::string_view bytes (piece.bytes);

                if (piece.wellFormed)
                    add (bytes, bytes.size() == 4 ? 2 : 1, false, false);
                else
                    for (size_t k = 0; k < bytes.size(); ++k)
                        add (bytes.substr (k, 1), 1, false, false);
            }

            starts.push_back ((std::uint32_t) text.size());
            lineEnds.push_back ((std::uint32_t) text.size());
            lineAt.push_back ((int) lineStarts.size() - 1);
            columnAt.push_back (column);
        }

        // Where a column of a line is: the first character to start at or
        // after it, and past the line's end, its end
        std::uint32_t offsetOf (int line, int column) const
        {
            const auto first = std::lower_bound (starts.begin(), starts.end(), lineStarts[(size_t) line]);
            const auto last = std::upper_bound (first, starts.end(), lineEnds[(size_t) line]);
            const auto found = std::partition_point (first, last, [&] (std::uint32_t o) { return columnAt[o] < column; });
            return found == last ? lineEnds[(size_t) line] : *found;
        }
    };

    // Every `every`th offset and column of `known` against its LineIndex
    void checkPositions (const KnownText& known, size_t every)
    {
        using SourcePositions::Unit;
        const SourcePositions::LineIndex lines (known.text);
        ASSERT_EQ ((size_t) lines.numLines(), known.lineStarts.size());

        for (size_t o = 0; o <= known.text.size(); o += every)
        {
            const auto utf16 = lines.positionOf ((std::uint32_t) o, Unit::utf16);
            const auto utf8 = lines.positionOf ((std::uint32_t) o, Unit::utf8);
            const auto line = known.lineAt[o];
            ASSERT_EQ (utf16.line, line) << o;
            ASSERT_EQ (utf16.column, known.columnAt[o]) << o;
            ASSERT_EQ (utf8.line, line) << o;
            ASSERT_EQ (utf8.column, (int) (o - known.lineStarts[(size_t) line])) << o;
        }

        for (int line = 0; line < lines.numLines(); ++line)
        {
            const auto start = known.lineStarts[(size_t) line], end = known.lineEnds[(size_t) line];

            for (int column = -1; column <= known.columnAt[end] + 2; column += column < 0 ? 1 : (int) every)
            {
                ASSERT_EQ (lines.offsetOf ({ line, column }, Unit::utf16), known.offsetOf (line, std::max (0, column)))
                    << line << ":" << column;
                ASSERT_EQ (lines.offsetOf ({ line, column }, Unit::utf8), std::min (start + (std::uint32_t) std::max (0, column), end))
                    << line << ":" << column;
            }
        }
    }
}

// Lines short and long (a long one is counted along from points on it), CR,
// LF and CRLF, characters of one to four bytes, malformed bytes, offsets
// inside a character
TEST (SourcePositions, EveryOffsetAndColumnOfMixedText)
{
    std::mt19937 random (20261218);

    for (const unsigned lineBreakOneIn : { 3u, 40u, 300u })
        checkPositions (KnownText (random, 40000, lineBreakOneIn), 1);
}

// A minified file is one long line with thousands of colours: each column must
// cost the bytes near it, not the line up to it. Counted from the line's start,
// the answers at every fifth offset and column of a 2 MB line take hours.
TEST (SourcePositions, ColumnsOnALongLineCostNoMoreThanOnShortOnes)
{
    std::mt19937 random (20261219);
    checkPositions (KnownText (random, 2 << 20, 0), 5);
}

//==============================================================================
TEST (Gitignore, PatternsMatchAsGitMatchesThem)
{
    struct Case
    {
        const char* rules;
        const char* path;
        bool folder;
        Gitignore::Verdict verdict;
    };

    using V = Gitignore::Verdict;

    const Case cases[]
    {
        { "*.o",                "a/b/x.o",          false, V::ignored },
        { "*.o",                "a/b/x.oo",         false, V::none },
        { "gen/",               "src/gen",          true,  V::ignored },
        { "gen/",               "src/gen",          false, V::none },
        { "/gen",               "gen",              true,  V::ignored },
        { "/gen",               "src/gen",          true,  V::none },
        { "src/*.h",            "src/a.h",          false, V::ignored },
        { "src/*.h",            "src/x/a.h",        false, V::none },
        { "**/third_party",     "a/b/third_party",  true,  V::ignored },
        { "**/third_party",     "third_party",      true,  V::ignored },
        { "a/**/b.h",           "a/b.h",            false, V::ignored },
        { "a/**/b.h",           "a/x/y/b.h",        false, V::ignored },
        { "a/**",               "a/x/y.h",          false, V::ignored },
        { "a/**",               "a",                true,  V::none },
        { "x?.h",               "x1.h",             false, V::ignored },
        { "x?.h",               "x/.h",             false, V::none },
        { "[a-c]*.h",           "b1.h",             false, V::ignored },
        { "[!a-c]*.h",          "b1.h",             false, V::none },
        { "*.h\n!keep.h",       "keep.h",           false, V::included },
        { "!keep.h\n*.h",       "keep.h",           false, V::ignored },
        { "# comment\n\n\\#x",  "#x",               false, V::ignored },
        { "\\!x",               "!x",               false, V::ignored },
        { "trailing.h   ",      "trailing.h",       false, V::ignored },
        { "*.h\r\n",            "a.h",              false, V::ignored },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Gitignore (c.rules).verdict (c.path, c.folder), c.verdict) << c.rules << " / " << c.path;
}

// Every pattern of up to four characters against every short path, then
// longer ones at random: the same answers as trying every way the stars can
// match (classes, ranges, escapes, unclosed brackets, **, /)
TEST (Gitignore, TheMatchIsTryingEveryWayWithoutTheTrying)
{
    const auto compare = [] (const std::string& pattern, const std::string& path)
    {
        return Gitignore::matches (pattern, path) == GitignoreReference::matches (pattern, path);
    };

    const auto allStrings = [] (std::string_view alphabet, size_t maxLength)
    {
        std::vector<std::string> result { "" };

        for (size_t i = 0; result[i].size() < maxLength; ++i)
            for (auto c : alphabet)
                result.push_back (result[i] + c);

        return result;
    };

    const auto paths = allStrings ("ab/[", 3);

    for (const auto& pattern : allStrings ("a/*?[]!\\-", 4))
        for (const auto& path : paths)
            ASSERT_TRUE (compare (pattern, path)) << "'" << pattern << "' against '" << path << "'";

    std::mt19937 random (20261220);
    const std::string patternPieces[] { "a", "b", "/", "*", "**", "**/", "/**", "?", "[", "]", "!", "^", "-", "\\",
                                        "[a-b]", "[!a]", "[]a]", "[\\]]", "\\*", "\xc3\xa9" };
    const std::string pathPieces[] { "a", "b", "/", "[", "]", "-", "*", "\\", "!", "\xc3\xa9" };

    for (int i = 0; i < 50000; ++i)
    {
        std::string pattern, path;

        for (auto n = random() % 7; n > 0; --n)
            pattern += patternPieces[random() % std::size (patternPieces)];

        for (auto n = random() % 9; n > 0; --n)
            path += pathPieces[random() % std::size (pathPieces)];

        ASSERT_TRUE (compare (pattern, path)) << "'" << pattern << "' against '" << path << "'";
    }
}

// Tried every way, each of these takes hours (a name of 200 a's against five
// stars took 32 s): the match must cost the pattern's length for each
// character of the path, whatever the stars
TEST (Gitignore, ManyStarsAgainstALongNameAnswerAtOnce)
{
    const auto repeated = [] (std::string_view text, int times)
    {
        std::string result;

        while (--times >= 0)
            result += text;

        return result;
    };

    const auto as = repeated ("a", 200);
    const auto folders = repeated ("a/", 100);

    struct Case
    {
        std::string pattern, path;
        bool matches;
    };

    const Case cases[]
    {
        { "*a*a*a*a*a*a*a*a*b",                 as,                             false },
        { "*a*a*a*a*a*a*a*a*b",                 as + "b",                       true },
        { "*a*a*a*a*a*a*a*a*b",                 as + "/b",                      false },    // * stops at /
        { "*a*a*a*a*a*a*a*a*/b",                as + "/b",                      true },
        { "*?*?*?*?*?*?*?*?*[b]",               as,                             false },
        { "**/**/**/**/**/**/**/**/x",          folders + "y",                  false },
        { "**/**/**/**/**/**/**/**/x",          folders + "x",                  true },
        { "**/*a*a*a*a*a*a*b/**",               repeated (as + "/", 3) + "c",   false },
        { "**/*a*a*a*a*a*a*b/**",               as + "/" + as + "b/c",          true },
        { repeated ("*a", 100) + "b",           as,                             false },
        { repeated ("*a", 100),                 as,                             true },
        { repeated ("*a", 201),                 as,                             false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Gitignore::matches (c.pattern, c.path), c.matches) << c.pattern;

    // And as a rule of a .gitignore, against a name of the tree
    EXPECT_EQ (Gitignore ("*a*a*a*a*a*a*b\n").verdict ("src/" + as + ".h", false), Gitignore::Verdict::none);
    EXPECT_EQ (Gitignore ("*a*a*a*a*a*a*b\n").verdict ("src/" + as + "b", false), Gitignore::Verdict::ignored);
}

//==============================================================================
TEST (ScanFormats, PathsBecomeSarifUris)
{
    const std::pair<const char*, const char*> cases[]
    {
        { "src/Look.cpp",               "src/Look.cpp" },
        { "./src/Look.cpp",             "src/Look.cpp" },
        { "src\\ui\\Look.cpp",          "src/ui/Look.cpp" },
        { "C:\\work\\a b\\Look.cpp",    "file:///C:/work/a%20b/Look.cpp" },
        { "/home/me/x#1/a%b.cpp",       "file:///home/me/x%231/a%25b.cpp" },
        { "gr\xc3\xbcn.h",              "gr%C3%BCn.h" },
        { "a:b.h",                      "a%3Ab.h" },
    };

    for (const auto& [path, uri] : cases)
        EXPECT_EQ (ScanFormats::uriOf (path), uri) << path;
}

TEST (SourceScan, TheShortcutNeverSkipsAFileWithAColour)
{
    // Each holds a colour the scan finds, in the fewest words
    const char* const sources[]
    {
        "Colours::red", "Colour (0xff000000)", "x = \"#fff\";", "\"RGB(1,2,3)\"", "\"hsla(1 2% 3%)\"",
        "Col\\\nours::red",
    };

    for (const auto* source : sources)
    {
        EXPECT_TRUE (SourceScan::mayHoldColours (source)) << source;
        EXPECT_FALSE (literalsIn (source).empty()) << source;
    }

    EXPECT_FALSE (SourceScan::mayHoldColours ("#include <vector>\n#define X(a) f (a)\nint main() {}"));
}
