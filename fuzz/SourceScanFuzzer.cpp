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

namespace
{
    void check (bool condition)
    {
        if (! condition)
            std::abort();
    }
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

    // Every token's start maps to a line and column and back, in both
    // units: a token starts where a character (or a malformed byte) does
    const SourcePositions::LineIndex lines (source);

    for (const auto& token : tokens)
        for (auto unit : { SourcePositions::Unit::utf8, SourcePositions::Unit::utf16 })
            check (lines.offsetOf (lines.positionOf (token.begin, unit), unit) == token.begin);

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
