// The scan's fast paths held to its plain one: the tokeniser's loop over
// runs of numbers and commas to reading token by token, the abridged tokens
// of generated data (byte arrays as JUCE's BinaryData.cpp and xxd -i write
// them, with strings, colours, comments and splices among them) to the whole
// tokens, the line index of the lines around the colours to the whole text's,
// and what a scan finds with all of them to what it finds without, field by
// field.
#include "scan/CppTokens.h"
#include "scan/SourcePositions.h"
#include "scan/SourceScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace
{
    using CppTokens::Kind;
    using CppTokens::Token;

    bool sameToken (const Token& x, const Token& y)
    {
        return x.kind == y.kind && x.raw == y.raw && x.spliced == y.spliced && x.begin == y.begin && x.end == y.end
            && x.contentBegin == y.contentBegin && x.contentEnd == y.contentEnd;
    }

    std::string describe (std::string_view source, const Token& token)
    {
        return std::to_string ((int) token.kind) + "@" + std::to_string (token.begin) + ":" + std::string (CppTokens::text (source, token));
    }

    // Where the first difference is, for a failure's message
    std::string firstDifference (std::string_view source, const std::vector<Token>& a, const std::vector<Token>& b)
    {
        for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
            if (! sameToken (a[i], b[i]))
                return "token " + std::to_string (i) + ": " + describe (source, a[i]) + " against " + describe (source, b[i]);

        return "counts " + std::to_string (a.size()) + " and " + std::to_string (b.size());
    }

    //==============================================================================
    // Generated data and what stands among it
    struct Writer
    {
        std::mt19937 random;
        std::string text;

        explicit Writer (unsigned seed) : random (seed) {}

        size_t below (size_t n)   { return (size_t) random() % n; }

        // JUCE's layout: { 137,80,… wrapped after 250 characters, 0,0 };
        void decimalBytes (size_t count, bool close = true)
        {
            text += "static const unsigned char temp_binary_data_0[] =\n{ ";
            size_t line = 0;

            for (size_t i = 0; i < count; ++i)
            {
                const auto number = std::to_string (below (256)) + ",";
                text += number;
                line += number.size();

                if (line >= 250)
                {
                    text += "\n";
                    line = 0;
                }
            }

            if (close)
                text += "0,0 };\n\n";
        }

        // xxd -i's: twelve 0x.. a line, indented; or other spellings of hex
        void hexBytes (size_t count, const char* format = "0x%02x", const char* between = ", ", const char* lineEnd = "\n  ")
        {
            text += "unsigned char image_png[] = {\n  ";

            for (size_t i = 0; i < count; ++i)
            {
                char number[16];
                std::snprintf (number, sizeof (number), format, (unsigned) below (256));
                text += number;

                if (i + 1 < count)
                    text += (i % 12 == 11) ? std::string (",") + lineEnd : std::string (between);
            }

            text += "\n};\n";
        }

        void svgString()
        {
            static const char* const colours[] { "#1e90ff", "#2c2c2c", "#adf", "#ff8000", "#fa8072cc", "rgb(30, 144, 255)", "hsl(210 100% 56%)" };
            text += "static const unsigned char temp_binary_data_1[] =\n\"<svg xmlns=\\\"http://www.w3.org/2000/svg\\\">\\n\"\n";

            for (int i = 0; i < 5; ++i)
                text += std::string ("\"<path style=\\\"fill:") + colours[below (std::size (colours))] + "\\\" d=\\\"M1 1L" + std::to_string (below (99)) + " 2Z\\\"/>\\n\"\n";

            text += "\"</svg>\\n\";\n\n";
        }

        void code()
        {
            static const char* const pieces[]
            {
                "const juce::Colour accent (0x1e90ff);\n",
                "auto c = juce::Colour (0xff2c2c2c).withAlpha (0.5f);\n",
                "g.setColour (Colours::dodgerblue);\n",
                "auto d = Colour::fromString (\"#ff1e90ff\");\n",
                "LookAndFeel_V4::ColourScheme scheme { 0xff323e44, 0xff263238, 0xff323e44, 0xff8e989b, 0xffffffff,\n"
                "    0xff42a2c8, 0xffffffff, 0xff181f22, 0xffffffff };\n",
                "auto e = Colour (red, 0x20, 0x30);\n",
                "ColourGradient gradient (Colour (0x1e90ff), 0, 0, Colour (0xff1e90ff), 0, 1, false);\n",
                "// Colour (0xff00ff00) in a comment\n",
            };

            text += pieces[below (std::size (pieces))];
        }
    };

    // The texts the tests read: byte arrays long enough to be abridged, with
    // something else at every place that matters
    std::vector<std::string> fixtures()
    {
        std::vector<std::string> texts;
        const auto add = [&texts] (unsigned seed, auto&& write)
        {
            Writer w (seed);
            write (w);
            texts.push_back (std::move (w.text));
        };

        const size_t longRun = 3 * CppTokens::commasKeptAtEachEndOfARun;

        // BinaryData.cpp: images, then SVG text in strings, then the table
        add (1, [&] (Writer& w) { w.text += "namespace BinaryData\n{\n"; w.decimalBytes (20000); w.svgString(); w.decimalBytes (9000); w.svgString();
                                  w.text += "const char* getNamedResource (const char* name, int& size)\n{ switch (hash) { case 0x1e90ff: return x; } }\n}\n"; });

        // xxd -i, in lower and upper case, with suffixes, without blanks, with CRLF
        add (2, [&] (Writer& w) { w.hexBytes (longRun * 3); w.code(); w.hexBytes (longRun, "0X%02X"); w.code(); });
        add (3, [&] (Writer& w) { w.hexBytes (longRun * 2, "0x%02xu", ","); w.code(); w.hexBytes (longRun * 2, "%u", ",", "\r\n"); });
        add (4, [&] (Writer& w) { w.hexBytes (longRun * 2, "0x%02x", ",\t", "\r\n\f\v"); });

        // Colour calls right before, right after and around an array
        add (5, [&] (Writer& w) { w.code(); w.decimalBytes (longRun * 2); w.code(); w.code(); w.decimalBytes (longRun); w.code(); });
        add (6, [&] (Writer& w) { w.text += "auto c = juce::Colour ("; w.decimalBytes (longRun * 2, false); w.text += "0xff1e90ff).withAlpha (0.5f);\n"; });
        add (7, [&] (Writer& w) { w.text += "auto c = Colour (255, 0, 0, "; w.decimalBytes (longRun * 2, false); w.text += "0);\nColour (1, 2, 3)"; });
        add (8, [&] (Writer& w) { w.text += "LookAndFeel_V4::ColourScheme s { "; w.decimalBytes (longRun * 2, false); w.text += "};\n"; w.code(); });

        // Something that is not a plain number or comma in the middle of an
        // array: a string, a name, a colour in a comment, a float, a sign, a
        // digit separator, a splice, a byte from 0x80, a '$'
        const char* const middles[]
        {
            "\"fill:#1e90ff\",", "Colours::red,", "/* Colour (0xff00ff00) */", "// #1e90ff\n", "1.5f,", "-1,", "0x1e+5,",
            "1'000,", "12\\\n34,", "\\\n", "12\\\r\n,", "1\xc3\xa9,", "1$,", "Colour (0xff000000),", "R\"x(#abc)x\",",
            "u8\"#123\",", "'#',", "juce::Colour (0xff102030).withAlpha (uint8 (128)),", "x,", "_1,", "0x,", "1e5,",
            "\"open,\n", "/* open,", "/",
        };

        for (unsigned i = 0; i < std::size (middles); ++i)
        {
            add (100 + i, [&] (Writer& w)
            {
                w.decimalBytes (longRun, false);
                w.text += middles[i];
                w.decimalBytes (longRun, false);
                w.code();
                w.text += middles[i];
                w.hexBytes (longRun);
            });
        }

        // Runs of about the length that starts to be abridged, to the comma
        for (size_t count = 2 * CppTokens::commasKeptAtEachEndOfARun - 2; count < 2 * CppTokens::commasKeptAtEachEndOfARun + 4; ++count)
        {
            add (200 + (unsigned) count, [&] (Writer& w) { w.code(); w.text += "{"; w.decimalBytes (count, false); w.text += "}"; w.code(); });
            add (300 + (unsigned) count, [&] (Writer& w) { w.text += "{"; w.decimalBytes (count, false); });
        }

        // An array that ends the text, and one that starts it
        add (9, [&] (Writer& w) { w.text += "1,2,3,"; w.decimalBytes (longRun, false); });
        add (10, [&] (Writer& w) { w.text += "0x1,"; w.hexBytes (longRun); w.text += "Colour (0x10203040)"; });

        // Pieces in any order
        for (unsigned seed = 0; seed < 60; ++seed)
        {
            add (1000 + seed, [&] (Writer& w)
            {
                for (int piece = 0; piece < 12; ++piece)
                {
                    switch (w.below (6))
                    {
                        case 0:  w.decimalBytes (w.below (longRun * 2), w.below (4) != 0); break;
                        case 1:  w.hexBytes (w.below (longRun * 2)); break;
                        case 2:  w.svgString(); break;
                        case 3:  w.text += middles[w.below (std::size (middles))]; break;
                        default: w.code(); break;
                    }
                }
            });
        }

        return texts;
    }

    bool isNumberOrComma (std::string_view source, const Token& token)
    {
        return token.kind == Kind::number || (token.kind == Kind::punctuation && source[token.begin] == ',');
    }
}

//==============================================================================
TEST (CppTokens, TheLoopOverNumbersGivesWhatReadingTokenByTokenGives)
{
    auto texts = fixtures();

    // And short texts of everything that can follow or stand among numbers
    const char* const shortOnes[]
    {
        "1,2,3", "1 , 2 ,3 ,", "0x1e90ff,0XFF,0b101,07,", "1.5,2", "1e+5,1E-5,0x1p+3,0x1P-3", "1'0'0,2", "1'", "1'a,2",
        "12\\\n34,5", "12\\\r\n34", "12\\\r34", "1,\\\n2", "1\xc3\xa9,2", "1$x,2", "1u,2ul,3ULL,4z", "1/2,3/*4*/5//6\n7",
        "1\"s\",2'c',3", "1u8\"s\",2", "1R\"(x)\",2", "0x", "1,", ",1", "1 \t\n\r\f\v, 2", "1a_b,2", "9\\", "9\\x",
        "1.e5,2", ".5,1..2", "1-2+3", "1e-,2", "1p+", "0xe+1,0xE-2", "1\x80", "1\xff,2",
    };

    for (const auto* text : shortOnes)
        texts.emplace_back (text);

    for (const auto& text : texts)
    {
        std::vector<Token> fast, oneByOne;
        CppTokens::tokenise (text, fast);
        CppTokens::tokeniseOneByOne (text, oneByOne);
        ASSERT_TRUE (std::equal (fast.begin(), fast.end(), oneByOne.begin(), oneByOne.end(), sameToken))
            << firstDifference (text, fast, oneByOne) << "\n" << text.substr (0, 300);
    }
}

// What the abridged tokens leave out are numbers and commas in the middles
// of long runs, each with the tokens up to the 512 commas before it and from
// the 512 after it kept; everything else is there, as tokenise() gives it
TEST (CppTokens, AbridgedTokensLeaveOutOnlyTheMiddlesOfLongRuns)
{
    const auto k = CppTokens::commasKeptAtEachEndOfARun;
    int abridgedTexts = 0;

    for (const auto& text : fixtures())
    {
        std::vector<Token> whole, abridged;
        CppTokens::tokenise (text, whole);
        const bool leftOut = CppTokens::tokeniseAbridged (text, abridged);
        abridgedTexts += leftOut ? 1 : 0;
        ASSERT_EQ (leftOut, abridged.size() != whole.size());

        // Each abridged token is the next whole one, or one after numbers
        // and commas left out
        size_t w = 0;

        for (size_t a = 0; a < abridged.size(); ++a, ++w)
        {
            const auto gapStart = w;

            while (w < whole.size() && ! sameToken (whole[w], abridged[a]))
            {
                ASSERT_TRUE (isNumberOrComma (text, whole[w])) << describe (text, whole[w]);
                ++w;
            }

            ASSERT_LT (w, whole.size()) << describe (text, abridged[a]);

            if (w == gapStart)
                continue;

            // The gap's neighbours, k commas each way, all numbers and commas, all kept
            size_t commas = 0;

            for (auto before = gapStart; before-- > 0 && commas < k;)
            {
                ASSERT_TRUE (isNumberOrComma (text, whole[before]));
                commas += text[whole[before].begin] == ',' ? 1u : 0u;
            }

            ASSERT_EQ (commas, k);
            commas = 0;

            for (auto after = w; after < whole.size() && commas < k; ++after)
            {
                ASSERT_TRUE (isNumberOrComma (text, whole[after]));
                commas += text[whole[after].begin] == ',' ? 1u : 0u;
            }

            ASSERT_EQ (commas, k);
        }

        ASSERT_EQ (w, whole.size());
    }

    // The fixtures abridge, or the test holds nothing
    EXPECT_GT (abridgedTexts, 60);
}

//==============================================================================
namespace
{
    void expectSameRange (const ScanReport::Range& a, const ScanReport::Range& b, const char* field, size_t literal)
    {
        EXPECT_EQ (a.line, b.line) << field << " of literal " << literal;
        EXPECT_EQ (a.column, b.column) << field << " of literal " << literal;
        EXPECT_EQ (a.endLine, b.endLine) << field << " of literal " << literal;
        EXPECT_EQ (a.endColumn, b.endColumn) << field << " of literal " << literal;
    }

    // Every field a scan fills in, literal by literal
    void expectSameFindings (const ScanReport::File& fast, const ScanReport::File& plain, size_t foundFast, size_t foundPlain)
    {
        EXPECT_EQ (fast.skipped, plain.skipped);
        EXPECT_EQ (foundFast, foundPlain);
        ASSERT_EQ (fast.literals.size(), plain.literals.size());

        for (size_t i = 0; i < fast.literals.size(); ++i)
        {
            const auto& a = fast.literals[i];
            const auto& b = plain.literals[i];
            expectSameRange (a.range, b.range, "range", i);
            EXPECT_EQ (a.begin, b.begin) << i;
            EXPECT_EQ (a.end, b.end) << i;
            EXPECT_EQ (a.form, b.form) << i;
            EXPECT_EQ (a.withAlpha, b.withAlpha) << i;
            EXPECT_EQ (a.colour.getARGB(), b.colour.getARGB()) << i;
            EXPECT_EQ (a.code, b.code) << i;
            EXPECT_EQ (a.alphaUnknown, b.alphaUnknown) << i;
            EXPECT_EQ (a.alphaOutOfRange, b.alphaOutOfRange) << i;
            expectSameRange (a.alphaRange, b.alphaRange, "alphaRange", i);
            EXPECT_EQ (a.role == nullptr ? std::string() : a.role, b.role == nullptr ? std::string() : b.role) << i;
            EXPECT_EQ (a.alphaText, b.alphaText) << i;
            EXPECT_EQ (a.alphaLeftOut, b.alphaLeftOut) << i;
            expectSameRange (a.fixRange, b.fixRange, "fixRange", i);
            EXPECT_EQ (a.fixBegin, b.fixBegin) << i;
            EXPECT_EQ (a.fixEnd, b.fixEnd) << i;
            EXPECT_EQ (a.fixText, b.fixText) << i;
            EXPECT_EQ (a.transparencyMeant, b.transparencyMeant) << i;
            expectSameRange (a.replaceRange, b.replaceRange, "replaceRange", i);
            EXPECT_EQ (a.nameFits, b.nameFits) << i;
            EXPECT_EQ (a.qualified, b.qualified) << i;
            EXPECT_EQ (a.nearest, b.nearest) << i;
            EXPECT_EQ (a.deltaE, b.deltaE) << i;
            EXPECT_EQ (a.exact, b.exact) << i;
        }
    }

    ScanReport::File scanned (std::string_view text, bool fastPaths, SourcePositions::Unit unit, size_t& found)
    {
        SourceScan::Workspace workspace;
        workspace.fastPaths = fastPaths;
        ScanReport::File file;
        SourceScan::scan (text, workspace, file, unit, std::nullopt, std::numeric_limits<size_t>::max(), &found);
        return file;
    }
}

TEST (SourceScan, TheFastPathsFindWhatThePlainPathFinds)
{
    size_t literals = 0;

    for (const auto& text : fixtures())
    {
        for (auto unit : { SourcePositions::Unit::utf16, SourcePositions::Unit::utf8 })
        {
            size_t foundFast = 0, foundPlain = 0;
            const auto fast = scanned (text, true, unit, foundFast);
            const auto plain = scanned (text, false, unit, foundPlain);
            SCOPED_TRACE (text.substr (0, 200));
            expectSameFindings (fast, plain, foundFast, foundPlain);
            literals += plain.literals.size();
        }
    }

    EXPECT_GT (literals, 1000u);
}

// A language server scans a document, then each edit of it: abridged tokens
// are no start for reading only around an edit, so the next scan reads the
// text again, and finds what a plain scan of it finds
TEST (SourceScan, AnEditAfterAnAbridgedScanFindsWhatAPlainScanFinds)
{
    Writer w (7);
    w.code();
    w.decimalBytes (5000);
    w.svgString();
    auto text = w.text;

    SourceScan::Workspace workspace;
    ScanReport::File first;
    SourceScan::scan (text, workspace, first);
    EXPECT_FALSE (workspace.holdsTokens);

    const auto at = text.size() / 2;
    const CppTokens::Edit edit { at, text.size() - at, text.size() };
    text.insert (at, "\"#123456\",");

    ScanReport::File edited;
    SourceScan::scan (text, workspace, edited, SourcePositions::Unit::utf16, edit);

    size_t found = 0;
    const auto plain = scanned (text, false, SourcePositions::Unit::utf16, found);
    expectSameFindings (edited, plain, edited.literals.size(), found);
    EXPECT_EQ (edited.literals.size(), first.literals.size() + 1);
}

//==============================================================================
// The line index of the lines around the offsets asked for gives what the
// whole text's gives, asked in any order: line ends of every kind, lines
// long and short, characters of one to four bytes and bytes that are not
// UTF-8, offsets inside characters and line ends, past the end
TEST (SourceScan, TheSparseLineIndexAnswersAsTheWholeOne)
{
    std::mt19937 random (20261218);
    const char* const pieces[] { "a", " ", "\n", "\r\n", "\r", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xff", "\xe2\x82", "\r\r\n\n" };

    for (int round = 0; round < 40; ++round)
    {
        std::string text;
        const auto size = (size_t) (random() % 3 == 0 ? 70000 : random() % 3000);
        const auto lineBreakOneIn = 1 + random() % (round % 4 == 0 ? 20000u : 60u);

        while (text.size() < size)
        {
            const auto piece = (random() % lineBreakOneIn == 0) ? pieces[2 + random() % 3] : pieces[random() % std::size (pieces)];

            // Some texts with "\n" alone
            if (round % 3 == 0 && std::string_view (piece).find ('\r') != std::string_view::npos)
                continue;

            text += piece;
        }

        const SourcePositions::LineIndex whole (text);
        std::vector<std::uint32_t> offsets;

        for (std::uint32_t o = 0; o <= text.size() + 2; o += 1 + (std::uint32_t) (random() % 7))
            offsets.push_back (o);

        offsets.push_back ((std::uint32_t) text.size());

        // Out of order, each ask may index lines again: a sample of them
        auto shuffled = offsets;
        std::shuffle (shuffled.begin(), shuffled.end(), random);
        shuffled.resize (std::min (shuffled.size(), (size_t) 200));
        auto backwards = shuffled;
        std::sort (backwards.rbegin(), backwards.rend());

        for (const auto* order : { &offsets, &backwards, &shuffled })
        {
            SourceScan::SparseLineIndex sparse (text);

            for (auto unit : { SourcePositions::Unit::utf16, SourcePositions::Unit::utf8 })
            {
                for (const auto offset : *order)
                {
                    const auto expected = whole.positionOf (offset, unit);
                    const auto got = sparse.positionOf (offset, unit);
                    ASSERT_EQ (got.line, expected.line) << "offset " << offset << " of " << text.size() << ", round " << round;
                    ASSERT_EQ (got.column, expected.column) << "offset " << offset << " of " << text.size() << ", round " << round;
                }
            }
        }
    }
}

//==============================================================================
TEST (SourceScan, TheShortcutLooksAtWordsSplitByABackslashAtALinesEnd)
{
    // A colour's word split across lines is still the word
    for (const auto* source : { "Col\\\nours::red", "Colo\\\r\nurs::red", "C\\\ro\\\n\\\nlour (0xff000000)",
                                "juce::Colour\\\nScheme", "x = juce::Co\\\nlour (1, 2, 3);" })
    {
        EXPECT_TRUE (SourceScan::mayHoldColours (source)) << source;

        std::vector<Token> tokens;
        CppTokens::tokenise (source, tokens);
        size_t found = 0;
        const auto plain = scanned (source, false, SourcePositions::Unit::utf16, found);
        EXPECT_TRUE (std::string_view (source).find ("Scheme") != std::string_view::npos || ! plain.literals.empty()) << source;
    }

    // A macro's lines joined by backslashes, with no colour, needs no tokens
    EXPECT_FALSE (SourceScan::mayHoldColours ("#define CHECK(x) \\\n    if (! (x)) \\\n        abort();\n"));
    EXPECT_FALSE (SourceScan::mayHoldColours ("#define C \\\r\n olour\n"));
    EXPECT_FALSE (SourceScan::mayHoldColours ("Col\\ \nour"));
}
