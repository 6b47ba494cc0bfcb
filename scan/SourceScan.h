#pragma once

#include "scan/ScanReport.h"
#include "scan/SourcePositions.h"

#include <limits>
#include <optional>
#include <string_view>

// One source text scanned: its tokens, its colour literals, and where each
// stands in lines and columns.
namespace SourceScan
{
    // Files longer than this are skipped with a note, unread
    constexpr std::uintmax_t maxFileBytes = 16 * 1024 * 1024;

    // Reusable from text to text on one thread
    struct Workspace
    {
        std::vector<CppTokens::Token> tokens;
        bool holdsTokens = false;       // tokens are those of the text scanned last, all of them
        ColourLiterals::Found found;
        JuceVersion juce = JuceVersion::latestKnown();     // whose overloads the calls are read by

        // Off, every text is read whole, token by token, and all its lines
        // indexed, with no shortcut: the findings are the same (the tests
        // hold the fast paths to this), only slower
        bool fastPaths = true;
    };

    // Columns in UTF-16 units unless asked otherwise (a language server may
    // agree on UTF-8 with its editor). Given `sinceLastScan`, how `source`
    // differs from the text the workspace scanned last, only the edited part
    // is tokenised again.
    // At most `maxLiterals` literals are kept (the first); `literalsFound`
    // says how many the text holds.
    void scan (std::string_view source, Workspace& workspace, ScanReport::File& result,
               SourcePositions::Unit unit = SourcePositions::Unit::utf16,
               std::optional<CppTokens::Edit> sinceLastScan = std::nullopt,
               size_t maxLiterals = std::numeric_limits<size_t>::max(), size_t* literalsFound = nullptr);

    // False only where the text cannot hold a colour that scan() finds: no
    // "Colour" (not even split by a backslash at a line's end, which joins
    // the lines), no "#" and hex digits, no "rgb(" or "hsl(". Most files of a
    // project hold none, and need no tokens.
    bool mayHoldColours (std::string_view source);

    // The lines and columns SourcePositions::LineIndex gives, with only the
    // lines around the offsets asked for indexed and the lines before them
    // counted: a generated file of megabytes with a few colours in it costs
    // a count of its line ends, not a step over every byte. Offsets asked
    // for in increasing order cost one pass; any order gives the same answers.
    class SparseLineIndex
    {
    public:
        // `whole`: index every line at once, as LineIndex does
        explicit SparseLineIndex (std::string_view source, bool whole = false);

        SourcePositions::Position positionOf (std::uint32_t offset, SourcePositions::Unit unit);

    private:
        std::string_view text;
        bool carriageReturns = false;
        size_t begin = 0, end = 0;      // the lines indexed: from a line's start to just after a line's end
        int linesBefore = 0;            // before `begin`
        std::optional<SourcePositions::LineIndex> lines;

        bool endsLine (size_t i) const;
        size_t startOfLineAt (size_t offset) const;
        size_t endOfLineAt (size_t offset) const;
        int lineEndsBetween (size_t from, size_t to) const;
    };

    // Text with a NUL byte in its first 8,000 bytes is not source (git's test)
    bool looksBinary (std::string_view source);
}
