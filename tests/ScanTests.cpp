#include "scan/ColourLiterals.h"
#include "scan/CppTokens.h"
#include "scan/Gitignore.h"
#include "scan/ScanFormats.h"
#include "scan/SourcePositions.h"
#include "scan/SourceScan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace
{
    std::vector<ColourLiterals::Literal> literalsIn (std::string_view source, int* skipped = nullptr)
    {
        std::vector<CppTokens::Token> tokens;
        CppTokens::tokenise (source, tokens);

        ColourLiterals::Found found;
        ColourLiterals::find (source, tokens, found);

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
    };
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
        "Colours::red.withAlpha (alpha)",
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
