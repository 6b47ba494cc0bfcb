#include "scan/SourcePositions.h"

#include <algorithm>
#include <iterator>

namespace SourcePositions
{
namespace
{

// The length of the UTF-8 sequence at the start of `bytes`, and its UTF-16
// units; a malformed one is a single byte worth one unit
struct Step
{
    int bytes = 1;
    int units = 1;
};

Step stepAt (std::string_view bytes, size_t i)
{
    const auto lead = (unsigned char) bytes[i];

    if (lead < 0x80)
        return {};

    const int length = lead < 0xc2 ? 0 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : lead < 0xf5 ? 4 : 0;

    if (length == 0 || i + (size_t) length > bytes.size())
        return {};

    for (int k = 1; k < length; ++k)
        if (((unsigned char) bytes[i + (size_t) k] & 0xc0) != 0x80)
            return {};

    // Overlong three- and four-byte forms, surrogates, and beyond U+10FFFF
    const auto second = (unsigned char) bytes[i + 1];

    if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second >= 0xa0)
         || (lead == 0xf0 && second < 0x90) || (lead == 0xf4 && second >= 0x90))
        return {};

    return { length, length == 4 ? 2 : 1 };
}

// How far apart the checkpoints on a long line are, in bytes: a column costs
// at most this many steps past the binary search for its checkpoint
constexpr std::uint32_t checkpointSpacing = 64;

} // namespace

int utf16Length (std::string_view bytes)
{
    int units = 0;

    for (size_t i = 0; i < bytes.size();)
    {
        const auto step = stepAt (bytes, i);
        i += (size_t) step.bytes;
        units += step.units;
    }

    return units;
}

//==============================================================================
LineIndex::LineIndex (std::string_view source) : text (source)
{
    lineStarts.push_back (0);

    // Most text ends its lines with "\n" alone, which find() looks for many
    // bytes at a time (an index is made again after every edit)
    if (source.find ('\r') == std::string_view::npos)
    {
        for (auto p = source.find ('\n'); p != std::string_view::npos; p = source.find ('\n', p + 1))
            lineStarts.push_back ((std::uint32_t) (p + 1));
    }
    else
    {
        for (size_t i = 0; i < source.size(); ++i)
        {
            if (source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n')
                ++i;

            if (source[i] == '\n' || source[i] == '\r')
                lineStarts.push_back ((std::uint32_t) (i + 1));
        }
    }

    firstCheckpoint.reserve (lineStarts.size() + 1);

    for (int line = 0; line < numLines(); ++line)
    {
        firstCheckpoint.push_back ((std::uint32_t) checkpoints.size());

        if (const auto start = lineStarts[(size_t) line], end = lineEnd (line); end - start > checkpointSpacing)
            addCheckpoints (start, end);
    }

    firstCheckpoint.push_back ((std::uint32_t) checkpoints.size());
}

void LineIndex::addCheckpoints (std::uint32_t start, std::uint32_t end)
{
    std::uint32_t units = 0, last = start;

    for (auto i = start; i < end;)
    {
        const auto step = stepAt (text, i);
        i += (std::uint32_t) step.bytes;
        units += (std::uint32_t) step.units;

        // Only where a character starts, so that counting on from here reads
        // the same sequences as counting from the line's start
        if (i - last >= checkpointSpacing && i < end)
        {
            checkpoints.push_back ({ i, units });
            last = i;
        }
    }
}

std::uint32_t LineIndex::lineEnd (int line) const
{
    auto end = line + 1 < numLines() ? lineStarts[(size_t) line + 1] : (std::uint32_t) text.size();

    if (line + 1 < numLines())
    {
        if (end > lineStarts[(size_t) line] && text[end - 1] == '\n')
            --end;

        if (end > lineStarts[(size_t) line] && text[end - 1] == '\r')
            --end;
    }

    return end;
}

Position LineIndex::positionOf (std::uint32_t offset, Unit unit) const
{
    offset = std::min (offset, (std::uint32_t) text.size());
    const auto line = (int) (std::upper_bound (lineStarts.begin(), lineStarts.end(), offset) - lineStarts.begin()) - 1;
    const auto start = lineStarts[(size_t) line];

    if (unit == Unit::utf8)
        return { line, (int) (offset - start) };

    // Counting on from a checkpoint at a character's start gives what counting
    // from the line's start gives, a sequence cut off by the offset included
    auto from = start;
    std::uint32_t units = 0;
    const auto first = checkpoints.begin() + firstCheckpoint[(size_t) line];
    const auto last = checkpoints.begin() + firstCheckpoint[(size_t) line + 1];
    const auto after = std::upper_bound (first, last, offset, [] (std::uint32_t o, const Checkpoint& c) { return o < c.offset; });

    if (after != first)
    {
        from = std::prev (after)->offset;
        units = std::prev (after)->units;
    }

    return { line, (int) units + utf16Length (text.substr (from, offset - from)) };
}

std::uint32_t LineIndex::offsetOf (Position position, Unit unit) const
{
    if (position.line < 0)
        return 0;

    if (position.line >= numLines())
        return (std::uint32_t) text.size();

    const auto start = lineStarts[(size_t) position.line];
    const auto end = lineEnd (position.line);
    const auto column = (std::uint32_t) std::max (0, position.column);

    if (unit == Unit::utf8)
        return std::min (start + column, end);

    // From the last checkpoint on the line that is not past the column
    std::uint32_t units = 0;
    auto i = start;
    const auto first = checkpoints.begin() + firstCheckpoint[(size_t) position.line];
    const auto last = checkpoints.begin() + firstCheckpoint[(size_t) position.line + 1];
    const auto after = std::upper_bound (first, last, column, [] (std::uint32_t u, const Checkpoint& c) { return u < c.units; });

    if (after != first)
    {
        i = std::prev (after)->offset;
        units = std::prev (after)->units;
    }

    while (i < end && units < column)
    {
        const auto step = stepAt (text, i);
        i += (std::uint32_t) step.bytes;
        units += (std::uint32_t) step.units;
    }

    return std::min (i, end);
}

} // namespace SourcePositions
