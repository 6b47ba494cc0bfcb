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
        bool holdsTokens = false;       // tokens are those of the text scanned last
        ColourLiterals::Found found;
        JuceVersion juce = JuceVersion::latestKnown();     // whose overloads the calls are read by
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
    // "Colour", no "#" and hex digits, no "rgb(" or "hsl(" (and no line
    // joined by a backslash, which could split one). Most files of a
    // project hold none, and need no tokens.
    bool mayHoldColours (std::string_view source);

    // Text with a NUL byte in its first 8,000 bytes is not source (git's test)
    bool looksBinary (std::string_view source);
}
