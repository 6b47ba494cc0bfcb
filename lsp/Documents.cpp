#include "lsp/Documents.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace
{

// A document's text while one didChange is applied. Editors send many
// changes at once (one per cursor), so neither the text nor where its lines
// start is made again for each: the bytes keep a gap where the last change
// was, and a change near it moves only the bytes between. The starts of the
// lines before the gap are counted from the text's start and those after it
// from its end, so a change moves none of them. Lines are found only as far
// as a change needs: a keystroke near the top reads little of the text.
class EditedText
{
public:
    explicit EditedText (std::string source) : buffer (std::move (source))
    {
        gapStart = buffer.size();
        unread = buffer.size();

        // What the string holds beyond its text is the gap to begin with
        buffer.resize (buffer.capacity());
        gapEnd = buffer.size();
    }

    size_t size() const     { return buffer.size() - (gapEnd - gapStart); }

    // As SourcePositions::LineIndex::offsetOf has it on the text as it is
    size_t offsetOf (SourcePositions::Position position, SourcePositions::Unit unit)
    {
        if (position.line < 0)
            return 0;

        // The line's start, and the next one's for its end
        const auto line = (size_t) position.line;

        while (unread > 0 && numLines() < line + 2)
            read();

        if (line >= numLines())
            return size();

        const auto start = lineStart (line);
        return columnOffset (start, lineEnd (line, start), (size_t) std::max (0, position.column), unit);
    }

    // offsetOf() has read the lines of both ends
    void replace (size_t start, size_t end, std::string_view with)
    {
        forgetMarksFrom (start);
        moveGapTo (start);

        const auto sizeBefore = size();

        while (! after.empty() && sizeBefore - after.back() <= end)
            after.pop_back();

        gapEnd += end - start;

        if (gapEnd - gapStart < with.size())
            grow (with.size());

        std::memcpy (buffer.data() + gapStart, with.data(), with.size());
        gapStart += with.size();

        // A "\r" just before the change ends a line of its own unless a "\n"
        // now follows it
        const auto next = nextByte (with, 0);

        if (start > 0 && buffer[start - 1] == '\r')
        {
            if (! before.empty() && before.back() == start)
                before.pop_back();

            if (next != '\n')
                before.push_back (start);
        }

        addLineStarts (with, start, nextByte (with, with.size()), before);
    }

    std::string take()
    {
        buffer.erase (gapStart, gapEnd - gapStart);
        gapEnd = gapStart;
        return std::move (buffer);
    }

private:
    std::string buffer;
    size_t gapStart = 0, gapEnd = 0;

    // Where each line after the first starts: before the gap, as offsets;
    // after it, as distances from the end, the one nearest the gap last
    std::vector<size_t> before;
    std::deque<size_t> after;

    // The bytes at the end whose lines are yet to be found: none of the
    // changes has reached them, and the gap is never among them
    size_t unread = 0;
    std::vector<size_t> found;

    size_t numLines() const     { return 1 + before.size() + after.size(); }

    char byteAt (size_t offset) const
    {
        return buffer[offset < gapStart ? offset : offset + (gapEnd - gapStart)];
    }

    // The byte at `index` of `with`, or past it the first after the gap
    // (0 past the end: only a "\n" matters)
    char nextByte (std::string_view with, size_t index) const
    {
        if (index < with.size())
            return with[index];

        return gapEnd < buffer.size() ? buffer[gapEnd] : 0;
    }

    // The starts of the lines that end in `bytes`, which start at `offset`
    // and are followed by `next`: after each "\n", and after each "\r" not
    // followed by one (rare, so merged in only when there is one)
    static void addLineStarts (std::string_view bytes, size_t offset, char next, std::vector<size_t>& starts)
    {
        const auto first = starts.size();

        for (auto p = bytes.find ('\n'); p != std::string_view::npos; p = bytes.find ('\n', p + 1))
            starts.push_back (offset + p + 1);

        const auto afterNewlines = starts.size();

        for (auto p = bytes.find ('\r'); p != std::string_view::npos; p = bytes.find ('\r', p + 1))
            if ((p + 1 < bytes.size() ? bytes[p + 1] : next) != '\n')
                starts.push_back (offset + p + 1);

        if (starts.size() > afterNewlines && afterNewlines > first)
            std::inplace_merge (starts.begin() + (std::ptrdiff_t) first, starts.begin() + (std::ptrdiff_t) afterNewlines, starts.end());
    }

    // The lines of the next stretch of the unread bytes: before the gap
    // while the gap is still at the end, else the farthest after it
    void read()
    {
        const auto from = size() - unread;
        const auto length = std::min (unread, (size_t) 4096);
        const auto bytes = bytesBetween (from, from + length);
        unread -= length;
        const auto next = unread > 0 ? byteAt (from + length) : 0;

        if (gapStart == size())
        {
            addLineStarts (bytes, from, next, before);
        }
        else
        {
            found.clear();
            addLineStarts (bytes, from, next, found);

            for (const auto start : found)
                after.push_front (size() - start);
        }
    }

    size_t lineStart (size_t line) const
    {
        if (line == 0)
            return 0;

        if (line <= before.size())
            return before[line - 1];

        return size() - after[after.size() - 1 - (line - 1 - before.size())];
    }

    // Without its "\n", "\r\n" or "\r"
    size_t lineEnd (size_t line, size_t start) const
    {
        if (line + 1 >= numLines())
            return size();

        auto end = lineStart (line + 1);

        if (end > start && byteAt (end - 1) == '\n')
            --end;

        if (end > start && byteAt (end - 1) == '\r')
            --end;

        return end;
    }

    // An empty gap (the first, unless the string had room to spare) moves
    // for nothing
    void moveGapTo (size_t offset)
    {
        const auto empty = gapStart == gapEnd;

        if (offset < gapStart)
        {
            const auto count = gapStart - offset;

            if (! empty)
                std::memmove (buffer.data() + gapEnd - count, buffer.data() + offset, count);

            gapStart -= count;
            gapEnd -= count;

            while (! before.empty() && before.back() > offset)
            {
                after.push_back (size() - before.back());
                before.pop_back();
            }
        }
        else if (offset > gapStart)
        {
            const auto count = offset - gapStart;

            if (! empty)
                std::memmove (buffer.data() + gapStart, buffer.data() + gapEnd, count);

            gapStart += count;
            gapEnd += count;

            while (! after.empty() && size() - after.back() <= offset)
            {
                before.push_back (size() - after.back());
                after.pop_back();
            }
        }
    }

    // Half as much again as the text, so that growing costs little per byte
    void grow (size_t needed)
    {
        const auto gap = std::max (needed, size() / 2 + 256);
        std::string grown (size() + gap, '\0');
        std::memcpy (grown.data(), buffer.data(), gapStart);
        std::memcpy (grown.data() + gapStart + gap, buffer.data() + gapEnd, buffer.size() - gapEnd);
        buffer.swap (grown);
        gapEnd = gapStart + gap;
    }

    //==============================================================================
    // A column is counted from its line's start, a stretch of the line at a
    // time; where each stretch of a long line ends is kept with its column,
    // so that changes all along one long line (a generated file's) do not
    // each count it from the start.
    static constexpr size_t stretch = 256;

    struct Mark
    {
        size_t offset = 0, column = 0;
    };

    size_t markedLine = std::string::npos;
    std::vector<Mark> marks;
    std::string joined;

    // A change leaves the bytes before it as they were; one at or before
    // the line's start forgets every mark, as each is past the start
    void forgetMarksFrom (size_t offset)
    {
        while (! marks.empty() && marks.back().offset > offset)
            marks.pop_back();
    }

    // Where a stretch from `from` ends: where a character starts, so that the
    // stretch read alone holds the characters the whole line does. That is
    // at a byte that cannot continue one, or after three that do (none is
    // longer than four bytes).
    size_t stretchEnd (size_t from, size_t lineEnd) const
    {
        if (lineEnd - from <= stretch)
            return lineEnd;

        auto end = from + stretch;

        for (int i = 0; i < 3 && end < lineEnd && ((unsigned char) byteAt (end) & 0xc0) == 0x80; ++i)
            ++end;

        return end;
    }

    std::string_view bytesBetween (size_t start, size_t end)
    {
        if (end <= gapStart)
            return { buffer.data() + start, end - start };

        if (start >= gapStart)
            return { buffer.data() + start + (gapEnd - gapStart), end - start };

        joined.assign (buffer, start, gapStart - start);
        joined.append (buffer, gapEnd, end - gapStart);
        return joined;
    }

    size_t columnOffset (size_t start, size_t end, size_t column, SourcePositions::Unit unit)
    {
        if (markedLine != start)
        {
            markedLine = start;
            marks.clear();
        }

        auto from = Mark { start, 0 };
        const auto marked = std::upper_bound (marks.begin(), marks.end(), column,
                                              [] (size_t c, const Mark& mark) { return c < mark.column; });

        if (marked != marks.begin())
            from = *std::prev (marked);

        for (;;)
        {
            const auto to = stretchEnd (from.offset, end);
            const auto bytes = bytesBetween (from.offset, to);
            const SourcePositions::LineIndex index (bytes);
            const SourcePositions::Position rest { 0, (int) (column - from.column) };

            if (to == end)
                return from.offset + index.offsetOf (rest, unit);

            const auto columns = (size_t) index.positionOf ((std::uint32_t) bytes.size(), unit).column;

            if (from.column + columns >= column)
                return from.offset + index.offsetOf (rest, unit);

            from = { to, from.column + columns };

            if (marks.empty() || marks.back().offset < to)
                marks.push_back (from);
        }
    }
};

} // namespace

std::optional<std::string> Documents::open (const std::string& uri, std::string text, int version, const std::string& languageId)
{
    close (uri);

    if (text.size() > maxDocumentBytes)
        return "not followed: larger than 16 MiB";

    if (total + text.size() > maxTotalBytes)
        return "not followed: the open documents already hold 256 MiB";

    total += text.size();
    documents[uri] = { std::move (text), version, languageId };
    return std::nullopt;
}

std::optional<std::string> Documents::close (const std::string& uri)
{
    const auto found = documents.find (uri);

    if (found == documents.end())
        return "not open";

    total -= found->second.text.size();
    documents.erase (found);
    return std::nullopt;
}

std::optional<std::string> Documents::change (const std::string& uri, int version, const std::vector<Change>& changes,
                                              SourcePositions::Unit unit, CppTokens::Edit* edit)
{
    const auto found = documents.find (uri);

    if (found == documents.end())
        return "not open";

    // Edited in place: a document that grows past the bounds is dropped, so
    // nothing needs keeping to go back to
    auto& document = found->second;
    auto& text = document.text;
    const auto sizeBefore = text.size();
    CppTokens::Edit edited { sizeBefore, sizeBefore, sizeBefore };

    // Made at the first change with a range: a whole text needs none
    std::optional<EditedText> editing;

    // Each change applies to the text as the ones before it left it
    for (const auto& change : changes)
    {
        if (! change.start || ! change.end)
        {
            edited = CppTokens::combine (edited, { 0, 0, editing ? editing->size() : text.size() });
            editing.reset();
            text = change.text;
            continue;
        }

        if (! editing)
            editing.emplace (std::move (text));

        const auto start = editing->offsetOf (*change.start, unit);
        const auto end = std::max (start, editing->offsetOf (*change.end, unit));
        const auto size = editing->size();
        edited = CppTokens::combine (edited, { start, size - end, size });
        editing->replace (start, end, change.text);

        if (editing->size() > maxDocumentBytes)
            break;
    }

    if (editing)
        text = editing->take();

    total = total - sizeBefore + text.size();

    if (text.size() > maxDocumentBytes || total > maxTotalBytes)
    {
        close (uri);
        return "no longer followed: it grew past the memory allowed";
    }

    document.version = version;

    if (edit != nullptr)
        *edit = edited;

    return std::nullopt;
}

const Documents::Document* Documents::find (const std::string& uri) const
{
    const auto found = documents.find (uri);
    return found == documents.end() ? nullptr : &found->second;
}

std::vector<std::string> Documents::uris() const
{
    std::vector<std::string> result;
    result.reserve (documents.size());

    for (const auto& entry : documents)
        result.push_back (entry.first);

    return result;
}
