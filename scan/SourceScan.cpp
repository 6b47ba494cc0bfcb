#include "scan/SourceScan.h"

#include "scan/SourcePositions.h"

#include "colour/SafeText.h"

#include <cctype>
#include <cstring>
#include <string>

namespace SourceScan
{

bool looksBinary (std::string_view source)
{
    return std::memchr (source.data(), 0, std::min (source.size(), (size_t) 8000)) != nullptr;
}

bool mayHoldColours (std::string_view source)
{
    // A backslash at a line's end can split any word: no shortcut then
    for (auto p = source.find ('\\'); p != std::string_view::npos; p = source.find ('\\', p + 1))
        if (p + 1 < source.size() && (source[p + 1] == '\n' || source[p + 1] == '\r'))
            return true;

    // Colour and Colours
    if (source.find ("Colour") != std::string_view::npos)
        return true;

    const auto isHex = [] (char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    const auto isWordPart = [] (char c) { return std::isalnum ((unsigned char) c) || c == '_'; };

    // "#1e90ff" and its kin
    for (auto p = source.find ('#'); p != std::string_view::npos; p = source.find ('#', p + 1))
    {
        auto end = p + 1;

        while (end < source.size() && isHex (source[end]))
            ++end;

        const auto digits = end - p - 1;

        if ((digits == 3 || digits == 4 || digits == 6 || digits == 8) && ! (end < source.size() && isWordPart (source[end])))
            return true;
    }

    // "rgb(…)", "hsla(…)" in any case
    const auto endsWith = [source] (size_t p, const char* word, size_t length)
    {
        if (p < length)
            return false;

        for (size_t i = 0; i < length; ++i)
            if ((source[p - length + i] | 0x20) != word[i])
                return false;

        return true;
    };

    for (auto p = source.find ('('); p != std::string_view::npos; p = source.find ('(', p + 1))
        if (endsWith (p, "rgb", 3) || endsWith (p, "hsl", 3) || endsWith (p, "rgba", 4) || endsWith (p, "hsla", 4))
            return true;

    return false;
}

void scan (std::string_view source, Workspace& workspace, ScanReport::File& result, SourcePositions::Unit unit,
           std::optional<CppTokens::Edit> sinceLastScan, size_t maxLiterals, size_t* literalsFound)
{
    if (literalsFound != nullptr)
        *literalsFound = 0;

    if (sinceLastScan && workspace.holdsTokens)
    {
        CppTokens::retokenise (source, workspace.tokens, *sinceLastScan);
    }
    else
    {
        workspace.holdsTokens = false;

        if (! mayHoldColours (source))
            return;

        CppTokens::tokenise (source, workspace.tokens);
    }

    workspace.holdsTokens = true;
    workspace.found.literals.clear();
    workspace.found.skipped = 0;
    ColourLiterals::find (source, workspace.tokens, workspace.found, workspace.juce);

    result.skipped += workspace.found.skipped;

    if (literalsFound != nullptr)
        *literalsFound = workspace.found.literals.size();

    if (workspace.found.literals.size() > maxLiterals)
        workspace.found.literals.resize (maxLiterals);

    if (workspace.found.literals.empty())
        return;

    const SourcePositions::LineIndex lines (source);

    const auto range = [&lines, unit] (std::uint32_t begin, std::uint32_t end)
    {
        const auto from = lines.positionOf (begin, unit);
        const auto to = lines.positionOf (end, unit);
        return ScanReport::Range { from.line + 1, from.column + 1, to.line + 1, to.column + 1 };
    };

    for (const auto& found : workspace.found.literals)
    {
        ScanReport::Literal literal;
        literal.range = range (found.begin, found.end);
        literal.begin = found.begin;
        literal.end = found.end;
        literal.form = found.form;
        literal.withAlpha = found.withAlpha;
        literal.colour = found.colour;
        literal.alphaUnknown = found.alphaUnknown;
        literal.alphaOutOfRange = found.alphaOutOfRange;
        literal.role = found.role;

        if (found.alphaOutOfRange)
            literal.alphaRange = range (found.alphaBegin, found.alphaEnd);

        const auto code = source.substr (found.begin, found.end - found.begin);
        literal.code = SafeText::excerpt (SafeText::fromBytes (code.data(), code.size()), 160).toStdString();

        literal.alphaLeftOut = found.alphaLeftOut;

        if (found.alphaLeftOut)
        {
            literal.fixRange = range (found.fixBegin, found.fixEnd);
            literal.fixBegin = found.fixBegin;
            literal.fixEnd = found.fixEnd;
            literal.fixText = found.fixText;
            literal.transparencyMeant = found.transparencyMeant;
        }

        literal.replaceRange = range (found.replaceBegin, found.replaceEnd);
        literal.qualified = code.rfind ("juce", 0) == 0 || code.rfind ("::juce", 0) == 0;
        result.literals.push_back (std::move (literal));
    }
}

} // namespace SourceScan
