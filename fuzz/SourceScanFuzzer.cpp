// libFuzzer target for the source scan: whatever the bytes (C++, not C++,
// malformed UTF-8, unfinished comments and raw strings), tokenising them and
// reading their colours must not crash, leak, hang or stray into undefined
// behaviour, and what comes out must hold together.
#include "scan/ColourLiterals.h"
#include "scan/CppTokens.h"
#include "scan/SourcePositions.h"
#include "scan/SourceScan.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace
{
    void check (bool condition)
    {
        if (! condition)
            std::abort();
    }

    // Lines and columns counted along the text, forwards only: a line ends at
    // "\n", "\r\n" or a lone "\r"; a character of well-formed UTF-8 is one
    // UTF-16 unit, two from U+10000; every other byte is one
    class Counter
    {
    public:
        explicit Counter (std::string_view textToCount) : text (textToCount) {}

        struct Place
        {
            int line = 0, utf16 = 0, utf8 = 0;
        };

        // Where `offset` is (at or after the last one asked for); the bytes
        // of a character cut off there count one each
        Place advanceTo (size_t offset)
        {
            while (at < text.size() && at + characterLength (at) <= offset)
                step();

            atCharacterStart = offset == at;
            auto found = place;
            found.utf16 += (int) (offset - at);
            found.utf8 += (int) (offset - at);
            return found;
        }

        bool atCharacter() const   { return atCharacterStart; }

    private:
        std::string_view text;
        Place place;
        size_t at = 0;
        bool atCharacterStart = true;

        // Moves `at` over one character
        void step()
        {
            const auto length = characterLength (at);
            const auto c = text[at];

            if (c == '\n' || (c == '\r' && (at + 1 == text.size() || text[at + 1] != '\n')))
            {
                ++place.line;
                place.utf16 = place.utf8 = 0;
            }
            else
            {
                place.utf16 += length == 4 ? 2 : 1;
                place.utf8 += (int) length;
            }

            at += length;
        }

        // Unicode's table of well-formed byte sequences; 1 for any byte that
        // starts none
        size_t characterLength (size_t i) const
        {
            const auto b = [this, i] (size_t k) -> unsigned char { return i + k < text.size() ? (unsigned char) text[i + k] : 0; };
            const auto in = [] (unsigned char c, unsigned char low, unsigned char high) { return c >= low && c <= high; };
            const auto lead = b (0);

            if (in (lead, 0xc2, 0xdf) && in (b (1), 0x80, 0xbf))
                return 2;

            const unsigned char low = lead == 0xe0 ? 0xa0 : 0x80, high = lead == 0xed ? 0x9f : 0xbf;

            if (in (lead, 0xe0, 0xef) && in (b (1), low, high) && in (b (2), 0x80, 0xbf))
                return 3;

            const unsigned char low4 = lead == 0xf0 ? 0x90 : 0x80, high4 = lead == 0xf4 ? 0x8f : 0xbf;

            if (in (lead, 0xf0, 0xf4) && in (b (1), low4, high4) && in (b (2), 0x80, 0xbf) && in (b (3), 0x80, 0xbf))
                return 4;

            return 1;
        }
    };
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string_view source (reinterpret_cast<const char*> (data), size);

    std::vector<CppTokens::Token> tokens;
    CppTokens::tokenise (source, tokens);

    // Tokens in order, inside the text, not overlapping, never empty; a
    // literal's content inside the literal
    std::uint32_t last = 0;

    for (const auto& token : tokens)
    {
        check (token.begin >= last && token.begin < token.end && token.end <= size);

        if (token.kind == CppTokens::Kind::string || token.kind == CppTokens::Kind::character)
            check (token.begin <= token.contentBegin && token.contentBegin <= token.contentEnd && token.contentEnd <= token.end);

        last = token.end;
    }

    ColourLiterals::Found found;
    ColourLiterals::find (source, tokens, found);
    check (found.skipped >= 0);

    // Literals inside the text, in order; a fix inside its literal
    for (const auto& literal : found.literals)
    {
        check (literal.begin < literal.end && literal.end <= size);
        check (literal.replaceBegin >= literal.begin && literal.replaceEnd <= literal.end);

        if (literal.alphaLeftOut)
            check (literal.fixBegin >= literal.begin && literal.fixEnd <= literal.end && ! literal.fixText.empty()
                   && literal.colour.getAlpha() == 0);
    }

    // The shortcut never skips text that holds a colour
    if (! found.literals.empty())
        check (SourceScan::mayHoldColours (source));

    // Every token's start has the line and columns that a count along the
    // text gives, and maps back, in both units: a token starts where a
    // character (or a malformed byte) does. The count is this file's own, one
    // pass for all the tokens, so that a long line costs the check no more
    // than it costs the scan.
    const SourcePositions::LineIndex lines (source);
    Counter counter (source);

    for (const auto& token : tokens)
    {
        const auto expected = counter.advanceTo (token.begin);
        check (counter.atCharacter());

        for (auto unit : { SourcePositions::Unit::utf8, SourcePositions::Unit::utf16 })
        {
            const auto position = lines.positionOf (token.begin, unit);
            check (position.line == expected.line);
            check (position.column == (unit == SourcePositions::Unit::utf8 ? expected.utf8 : expected.utf16));
            check (lines.offsetOf (position, unit) == token.begin);
        }
    }

    // Reading again around an edit (the input's first two bytes place and
    // size it; the rest of the input is put in) gives what reading it all gives
    if (size >= 2)
    {
        auto edited = std::string (source.substr (2));
        const auto at = data[0] % (edited.size() + 1);
        const auto length = std::min ((size_t) data[1] % 8, edited.size() - at);
        const CppTokens::Edit edit { at, edited.size() - at - length, edited.size() };
        std::vector<CppTokens::Token> retokenised;
        CppTokens::tokenise (edited, retokenised);
        edited.replace (at, length, source.substr (2, std::min<size_t> (size - 2, data[1] / 8u)));
        CppTokens::retokenise (edited, retokenised, edit);

        std::vector<CppTokens::Token> whole;
        CppTokens::tokenise (edited, whole);
        check (retokenised.size() == whole.size());

        for (size_t i = 0; i < whole.size(); ++i)
            check (retokenised[i].kind == whole[i].kind && retokenised[i].begin == whole[i].begin
                   && retokenised[i].end == whole[i].end && retokenised[i].spliced == whole[i].spliced
                   && retokenised[i].raw == whole[i].raw && retokenised[i].contentBegin == whole[i].contentBegin
                   && retokenised[i].contentEnd == whole[i].contentEnd);
    }

    return 0;
}
