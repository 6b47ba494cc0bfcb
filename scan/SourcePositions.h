#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Where a byte of a source file is, as an editor counts: lines end at "\n",
// "\r\n" or a lone "\r"; columns count UTF-16 code units (what VS Code, the
// Language Server Protocol and SARIF count by default) or bytes. A byte that
// is not part of valid UTF-8 counts as one unit, as the U+FFFD an editor
// shows in its place does.
namespace SourcePositions
{
    enum class Unit { utf16, utf8 };

    // 0-based, as the protocols have it; the command line adds 1
    struct Position
    {
        int line = 0;
        int column = 0;
    };

    // The code units of `bytes` read as UTF-8
    int utf16Length (std::string_view bytes);

    class LineIndex
    {
    public:
        explicit LineIndex (std::string_view source);

        // The line and column of a byte offset (clamped to the text)
        Position positionOf (std::uint32_t offset, Unit unit) const;

        // The byte offset of a line and column; past a line's end, its end,
        // and past the last line, the end of the text
        std::uint32_t offsetOf (Position position, Unit unit) const;

        int numLines() const   { return (int) lineStarts.size(); }

    private:
        std::string_view text;
        std::vector<std::uint32_t> lineStarts;

        // Along a long line, every few dozen bytes, the UTF-16 units from the
        // line's start: a column is counted on from the nearest one, not from
        // the line's start, or a minified file (one line, thousands of
        // colours) would cost the line's length for every colour
        struct Checkpoint
        {
            std::uint32_t offset = 0;
            std::uint32_t units = 0;
        };

        std::vector<Checkpoint> checkpoints;
        std::vector<std::uint32_t> firstCheckpoint;     // of each line, and one past the last line's

        void addCheckpoints (std::uint32_t start, std::uint32_t end);

        std::uint32_t lineEnd (int line) const;
    };
}
