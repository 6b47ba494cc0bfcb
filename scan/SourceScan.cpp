/*
 * Finds the colour literals in a source text and appends them to a report with their ranges, code
 * excerpts and fixes. A cheap look at the raw text can end a scan before tokenising; otherwise
 * tokens are made, or patched after an edit, and ColourLiterals::find picks the literals from
 * them. Byte offsets become lines and columns through an index that covers only a window of the
 * text and moves as needed. The workspace carries tokens from call to call, so an edit may be
 * passed only with the workspace that last scanned the text before that edit.
 */
#include "scan/SourceScan.h"

#include "scan/SourcePositions.h"

#include "colour/SafeText.h"

#include <cctype>
#include <cstring>
#include <limits>
#include <string>

namespace SourceScan
{

// A NUL among the first 8000 bytes decides it; one further on goes unnoticed, and UTF-16 text with
// ASCII letters near its start counts as binary.
bool looksBinary (std::string_view source)
{
    return std::memchr (source.data(), 0, std::min (source.size(), (size_t) 8000)) != nullptr;
}

namespace
{
    // The text with every backslash at a line's end taken out with its line
    // end, as the compiler joins the lines (and as CppTokens::spelling does
    // within a token); empty when there is none
    std::string joinedLines (std::string_view source)
    {
        std::string joined;
        size_t from = 0;

        for (auto p = source.find ('\\'); p != std::string_view::npos; p = source.find ('\\', p + 1))
        {
            if (p + 1 >= source.size() || (source[p + 1] != '\n' && source[p + 1] != '\r'))
                continue;

            if (joined.empty())
                joined.reserve (source.size());

            joined.append (source.substr (from, p - from));
            // Three characters go for a backslash with "\r\n", two for one with a single line-end
            // character. In "Col\", "\n", "our" the backslash is at 3, so "Col" is kept and
            // copying resumes at 5; p steps back to 4 because the loop searches from p + 1.
            from = p + (source[p + 1] == '\r' && p + 2 < source.size() && source[p + 2] == '\n' ? 3 : 2);
            p = from - 1;
        }

        if (from > 0)
            joined.append (source.substr (from));

        return joined;
    }
}

// May say yes wrongly, which costs a needless tokenising, but a wrong no makes scan() return
// without the file's literals. A new form of literal that ColourLiterals::find recognises
// therefore has to pass here too.
bool mayHoldColours (std::string_view source)
{
    // Colour and Colours (and ColourScheme and the rest of JUCE's names
    // that hold the word)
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

        // The character after the digits matters: "#define" starts with three hex digits, d, e and
        // f, but the "i" that follows rules it out, while "#fff;" passes.
        if ((digits == 3 || digits == 4 || digits == 6 || digits == 8) && ! (end < source.size() && isWordPart (source[end])))
            return true;
    }

    // "rgb(…)", "hsla(…)" in any case
    const auto endsWith = [source] (size_t p, const char* word, size_t length)
    {
        if (p < length)
            return false;

        // Setting bit 0x20 lowers ASCII capitals, so "RGB(" matches "rgb". What stands before the
        // word isn't checked, and a space before the bracket prevents a match.
        for (size_t i = 0; i < length; ++i)
            if ((source[p - length + i] | 0x20) != word[i])
                return false;

        return true;
    };

    for (auto p = source.find ('('); p != std::string_view::npos; p = source.find ('(', p + 1))
        if (endsWith (p, "rgb", 3) || endsWith (p, "hsl", 3) || endsWith (p, "rgba", 4) || endsWith (p, "hsla", 4))
            return true;

    // A word split by a backslash at a line's end is still the word; CSS
    // text is read in a string as it stands, so only the words need a look
    // again. Macros end most of their lines with one.
    return joinedLines (source).find ("Colour") != std::string::npos;
}

//==============================================================================
SparseLineIndex::SparseLineIndex (std::string_view source, bool whole)
    : text (source.substr (0, std::min (source.size(), (size_t) std::numeric_limits<std::uint32_t>::max())))
{
    carriageReturns = text.find ('\r') != std::string_view::npos;

    if (whole)
    {
        end = text.size();
        lines.emplace (text);
    }
}

// A "\r\n" pair ends its line at the "\n" alone: in "a\r\nb" index 1 gives false and index 2 true,
// so an offset between the two still belongs to the first line.
bool SparseLineIndex::endsLine (size_t i) const
{
    return text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
}

size_t SparseLineIndex::startOfLineAt (size_t offset) const
{
    while (offset > 0 && ! endsLine (offset - 1))
        --offset;

    return offset;
}

size_t SparseLineIndex::endOfLineAt (size_t offset) const
{
    for (auto p = text.find_first_of (carriageReturns ? "\r\n" : "\n", offset); p != std::string_view::npos;
         p = text.find_first_of ("\r\n", p + 1))
        if (endsLine (p))
            return p + 1;

    return text.size();
}

// Each "\n", and each "\r" not before one
int SparseLineIndex::lineEndsBetween (size_t from, size_t to) const
{
    // Counts in [from, to); npos is larger than any offset here, so p < to also stops the loop
    // when nothing more is found.
    int count = 0;

    for (auto p = text.find ('\n', from); p < to; p = text.find ('\n', p + 1))
        ++count;

    if (carriageReturns)
        for (auto p = text.find ('\r', from); p < to; p = text.find ('\r', p + 1))
            count += endsLine (p) ? 1 : 0;

    return count;
}

SourcePositions::Position SparseLineIndex::positionOf (std::uint32_t offset, SourcePositions::Unit unit)
{
    const auto at = std::min ((size_t) offset, text.size());

    if (! lines || at < begin || at > end || (at == end && end < text.size()))
    {
        // The lines from the one at `at` to one at least this far on
        constexpr size_t reach = 16384;
        const auto newBegin = startOfLineAt (at);
        // Taking the larger of the two keeps `at` inside on a very long line: for offset 50000 on
        // a line that starts at 10000, newBegin + reach is only 26384, so the end is sought from
        // 50000.
        const auto newEnd = endOfLineAt (std::min (text.size(), std::max (at, newBegin + reach)));

        if (! lines)
            linesBefore = lineEndsBetween (0, newBegin);
        else if (newBegin >= begin)
            linesBefore += lineEndsBetween (begin, newBegin);
        else
            linesBefore -= lineEndsBetween (newBegin, begin);

        begin = newBegin;
        end = newEnd;
        lines.emplace (text.substr (begin, end - begin));
    }

    auto position = lines->positionOf ((std::uint32_t) (at - begin), unit);
    position.line += linesBefore;
    return position;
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
        // Cleared before the early return below, or a later edit would be applied to tokens of an
        // earlier text.
        workspace.holdsTokens = false;

        if (workspace.fastPaths && ! mayHoldColours (source))
            return;

        // Abridged tokens (a byte array's middle left out) are all a scan
        // needs, but no start for retokenise()
        if (workspace.fastPaths)
            workspace.holdsTokens = ! CppTokens::tokeniseAbridged (source, workspace.tokens);
        else
            CppTokens::tokeniseOneByOne (source, workspace.tokens);
    }

    if (! workspace.fastPaths)
        workspace.holdsTokens = true;
    workspace.found.literals.clear();
    workspace.found.skipped = 0;
    ColourLiterals::find (source, workspace.tokens, workspace.found, workspace.juce);

    result.skipped += workspace.found.skipped;

    if (literalsFound != nullptr)
        *literalsFound = workspace.found.literals.size();

    // Cut after the count is taken: with 5000 found and a limit of 1000, literalsFound says 5000
    // and the first 1000 are reported.
    if (workspace.found.literals.size() > maxLiterals)
        workspace.found.literals.resize (maxLiterals);

    if (workspace.found.literals.empty())
        return;

    SparseLineIndex lines (source, ! workspace.fastPaths);

    // Positions count from 0 and the report from 1, so each line and column gains one; the end is
    // the position just past the last byte.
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

        literal.nameFits = found.nameFits;

        if (found.alphaOutOfRange)
        {
            literal.alphaRange = range (found.alphaBegin, found.alphaEnd);
            const auto alpha = source.substr (found.alphaBegin, found.alphaEnd - found.alphaBegin);
            literal.alphaText = SafeText::excerpt (SafeText::fromBytes (alpha.data(), alpha.size()), 40).toStdString();
        }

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
        // rfind() with position 0 tests only the start, so "juce::Colours::red" and
        // "::juce::Colour" both count as qualified.
        literal.qualified = found.inQualifiedScheme || code.rfind ("juce", 0) == 0 || code.rfind ("::juce", 0) == 0;
        result.literals.push_back (std::move (literal));
    }
}

} // namespace SourceScan
