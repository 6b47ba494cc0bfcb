#include "lsp/Documents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <utility>

namespace
{
    using Change = Documents::Change;
    using SourcePositions::Position;
    using SourcePositions::Unit;

    struct Applied
    {
        std::string text;
        CppTokens::Edit edit;
    };

    // The plain way: each change on a line table of the whole text made
    // afresh, then one replace
    Applied applyOneByOne (std::string text, const std::vector<Change>& changes, Unit unit)
    {
        CppTokens::Edit edit { text.size(), text.size(), text.size() };

        for (const auto& change : changes)
        {
            if (! change.start || ! change.end)
            {
                edit = CppTokens::combine (edit, { 0, 0, text.size() });
                text = change.text;
                continue;
            }

            const SourcePositions::LineIndex lines (text);
            const auto start = (size_t) lines.offsetOf (*change.start, unit);
            const auto end = std::max (start, (size_t) lines.offsetOf (*change.end, unit));
            edit = CppTokens::combine (edit, { start, text.size() - end, text.size() });
            text.replace (start, end - start, change.text);

            if (text.size() > Documents::maxDocumentBytes)
                break;
        }

        return { text, edit };
    }

    // Changes through Documents, held to the plain way: the text, what was
    // left as it was, and whether the document is still followed
    void expectAsOneByOne (const std::string& text, const std::vector<Change>& changes, Unit unit,
                           Documents& documents, const std::string& description)
    {
        SCOPED_TRACE (description);
        const auto others = documents.totalBytes();
        const auto expected = applyOneByOne (text, changes, unit);

        ASSERT_FALSE (documents.open ("doc", text, 1, "cpp"));
        CppTokens::Edit edit;
        const auto problem = documents.change ("doc", 2, changes, unit, &edit);
        const auto dropped = expected.text.size() > Documents::maxDocumentBytes
                              || others + expected.text.size() > Documents::maxTotalBytes;

        EXPECT_EQ (problem.has_value(), dropped);
        EXPECT_EQ (documents.totalBytes(), others + (dropped ? 0 : expected.text.size()));

        if (dropped)
        {
            EXPECT_EQ (documents.find ("doc"), nullptr);
            return;
        }

        ASSERT_NE (documents.find ("doc"), nullptr);
        EXPECT_TRUE (documents.find ("doc")->text == expected.text);
        EXPECT_EQ (documents.find ("doc")->version, 2);
        EXPECT_EQ (edit.unchangedPrefix, expected.edit.unchangedPrefix);
        EXPECT_EQ (edit.unchangedSuffix, expected.edit.unchangedSuffix);
        EXPECT_EQ (edit.sizeBefore, expected.edit.sizeBefore);
        documents.close ("doc");
    }

    //==============================================================================
    // Text made of characters of every length (one outside the BMP), each
    // kind of line end, and bytes that are not UTF-8: a lone continuation,
    // a cut-off sequence, a surrogate, and a run of continuations
    std::string randomText (std::mt19937& rng, size_t pieces, int lineEndOneIn)
    {
        static const char* const characters[] = { "a", "b", "c", " ", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80",
                                                  "\x80", "\xf0\x9f", "\xed\xa0\x80", "\x80\x80\x80\x80\x80" };
        static const char* const lineEnds[] = { "\n", "\r\n", "\r" };
        std::string text;

        for (size_t i = 0; i < pieces; ++i)
        {
            if ((int) (rng() % (unsigned) lineEndOneIn) == 0)
                text += lineEnds[rng() % std::size (lineEnds)];
            else
                text += characters[rng() % 4 == 0 ? rng() % std::size (characters) : rng() % 4];
        }

        return text;
    }

    enum class Order { descending, ascending, mixed, overlapping };

    struct TextKind
    {
        const char* name;
        size_t pieces;
        int lineEndOneIn, insertedLineEndOneIn;
    };

    // `count` changes, each placed on the text as the ones before leave it:
    // after the last (ascending), before it (descending, as editors send a
    // multi-cursor edit), over it, or anywhere; some with positions past a
    // line's end, the text's end or before its start, the wrong way round,
    // and now and then a whole text of the same kind
    std::vector<Change> randomChanges (std::mt19937& rng, std::string text, const TextKind& kind, Unit unit, Order order, int count)
    {
        std::vector<Change> changes;
        size_t lastStart = text.size(), lastEnd = text.size();

        if (order == Order::ascending)
            lastStart = lastEnd = 0;

        auto pick = [&rng] (size_t low, size_t high) { return low + rng() % (high - low + 1); };

        for (int i = 0; i < count; ++i)
        {
            size_t low = 0, high = text.size();

            if (order == Order::descending)
                high = std::min (lastStart, text.size());
            else if (order == Order::ascending)
                low = std::min (lastEnd, text.size());
            else if (order == Order::overlapping)
                low = lastStart > 3 ? lastStart - 3 : 0, high = std::min (lastEnd + 3, text.size());

            // Half of them close to the one before, as a multi-cursor edit's are
            auto start = pick (low, high);

            if (rng() % 2 == 0)
                start = order == Order::descending ? high - std::min (high - low, (size_t) (rng() % 200))
                                                   : low + std::min (high - low, (size_t) (rng() % 200));

            const auto end = std::min (high, start + rng() % 8);
            const SourcePositions::LineIndex lines (text);
            auto from = lines.positionOf ((std::uint32_t) start, unit);
            auto to = lines.positionOf ((std::uint32_t) end, unit);

            switch (rng() % 12)
            {
                case 0:  to.column += (int) (rng() % 40); break;
                case 1:  from.column += (int) (rng() % 3); to.column += 3; break;
                case 2:  to = { lines.numLines() + (int) (rng() % 3), (int) (rng() % 5) }; break;
                case 3:  from.column = -1; break;
                case 4:  from.line = -1; break;
                case 5:  std::swap (from, to); break;
                default: break;
            }

            Change change { from, to, randomText (rng, rng() % 4, kind.insertedLineEndOneIn) };

            if (rng() % 40 == 0)
                change = { {}, {}, randomText (rng, kind.pieces, kind.lineEndOneIn) };

            changes.push_back (change);

            // Where it went, as the plain way places it
            const auto after = applyOneByOne (text, { change }, unit).text;

            if (change.start)
            {
                lastStart = lines.offsetOf (*change.start, unit);
                lastEnd = lastStart + change.text.size();
            }
            else
            {
                lastStart = order == Order::ascending ? 0 : after.size();
                lastEnd = lastStart;
            }

            text = after;
        }

        return changes;
    }
}

//==============================================================================
// Many changes in one didChange, in every order, on short lines and on lines
// long enough to be counted a stretch at a time: the same text and the same
// unchanged ends as applying them one by one
TEST (Documents, ManyChangesAtOnceMatchApplyingThemOneByOne)
{
    const TextKind kinds[] = { { "short lines", 600, 12, 3 }, { "more short lines", 20000, 30, 3 },
                               { "many line ends", 12000, 2, 2 }, { "long lines", 6000, 1500, 40 },
                               { "one line", 3000, 1000000, 1000000 }, { "empty", 0, 1, 3 } };
    const std::pair<Order, const char*> orders[] = { { Order::descending, "descending" }, { Order::ascending, "ascending" },
                                                     { Order::mixed, "mixed" }, { Order::overlapping, "overlapping" } };
    const std::pair<Unit, const char*> units[] = { { Unit::utf8, "bytes" }, { Unit::utf16, "UTF-16" } };
    Documents documents;

    for (const auto& [unit, unitName] : units)
        for (const auto& kind : kinds)
            for (const auto& [order, orderName] : orders)
                for (int seed = 0; seed < 20; ++seed)
                {
                    std::mt19937 rng ((unsigned) seed * 31u + (unsigned) order * 7u + (unsigned) unit);
                    const auto text = randomText (rng, kind.pieces, kind.lineEndOneIn);
                    const auto changes = randomChanges (rng, text, kind, unit, order, 1 + (int) (rng() % 80));

                    expectAsOneByOne (text, changes, unit, documents,
                                      std::string (kind.name) + ", " + orderName + ", " + unitName + ", seed " + std::to_string (seed));
                }
}

// A document that goes past its bound part way through a didChange is
// dropped even if a later change would bring it back; a whole text is
// measured only by the next change with a range, or at the end
TEST (Documents, KeepsToItsBoundsAsChangesAppliedOneByOneWould)
{
    const auto limit = Documents::maxDocumentBytes;
    const Position origin { 0, 0 };

    struct Case
    {
        const char* name;
        size_t size;
        std::vector<Change> changes;
        std::optional<size_t> spare = {};   // other documents hold all but this much beyond this one
    };

    const Case cases[] = {
        { "grows past, then back", limit - 2, { { origin, origin, "abc" }, { origin, Position { 0, 3 }, "" } } },
        { "a whole text past, then a small one", 10, { { {}, {}, std::string (limit + 1, 'y') }, { {}, {}, "small" } } },
        { "a whole text past, then cut back", 10, { { {}, {}, std::string (limit + 1, 'y') }, { origin, Position { 0, 2 }, "" } } },
        { "a whole text past, then grown", 10, { { {}, {}, std::string (limit + 1, 'y') }, { origin, origin, "z" } } },
        { "up to the bound exactly", limit - 3, { { origin, origin, "abc" } } },
        { "past what all may hold", 1000, { { origin, origin, "0123456789" } }, 9 },
        { "up to what all may hold", 1000, { { origin, origin, "0123456789" } }, 10 },
    };

    for (const auto& c : cases)
    {
        Documents documents;

        if (c.spare)
        {
            for (int i = 0; documents.totalBytes() + limit + c.size + *c.spare <= Documents::maxTotalBytes; ++i)
                ASSERT_FALSE (documents.open ("full" + std::to_string (i), std::string (limit, 'f'), 1, "cpp"));

            const auto rest = Documents::maxTotalBytes - documents.totalBytes() - c.size - *c.spare;
            ASSERT_FALSE (documents.open ("rest", std::string (rest, 'r'), 1, "cpp"));
        }

        expectAsOneByOne (std::string (c.size, 'x'), c.changes, Unit::utf8, documents, c.name);
    }
}

//==============================================================================
// 40,000 changes on a megabyte, each at a place of its own, in ascending and
// descending order, on short lines and on one long line: minutes if each
// change read the text or its line from the start. The text is made of
// "xy😀" and every change swaps an "xy" for two other letters, so where each
// goes is known without applying the ones before it.
TEST (Documents, FortyThousandChangesOnAMegabyte)
{
    struct Case
    {
        const char* name;
        int piecesPerLine;   // 0: all on one line
        Unit unit;
        bool descending;
    };

    const Case cases[] = {
        { "short lines, descending", 12, Unit::utf16, true },
        { "short lines, ascending", 12, Unit::utf16, false },
        { "short lines, bytes, descending", 12, Unit::utf8, true },
        { "one line, descending", 0, Unit::utf16, true },
        { "one line, ascending", 0, Unit::utf16, false },
        { "one line, bytes, descending", 0, Unit::utf8, true },
    };

    struct Site
    {
        size_t offset;
        Position position;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::mt19937 rng (2024);
        std::string text;
        std::vector<Site> sites;
        const auto columnsPerPiece = c.unit == Unit::utf16 ? 4 : 6;

        for (int i = 0, line = 0, column = 0; text.size() < 1024 * 1024; ++i)
        {
            sites.push_back ({ text.size(), { line, column } });
            text += "xy\xf0\x9f\x98\x80";
            column += columnsPerPiece;

            if (c.piecesPerLine > 0 && i % c.piecesPerLine == c.piecesPerLine - 1)
            {
                text += rng() % 3 == 0 ? "\r\n" : "\n";
                ++line;
                column = 0;
            }
        }

        std::shuffle (sites.begin(), sites.end(), rng);
        sites.resize (40000);
        std::sort (sites.begin(), sites.end(), [] (const Site& a, const Site& b) { return a.offset < b.offset; });

        if (c.descending)
            std::reverse (sites.begin(), sites.end());

        std::vector<Change> changes;
        auto expected = text;
        size_t first = text.size(), last = 0;

        for (const auto& site : sites)
        {
            const std::string letters { (char) ('A' + rng() % 26), (char) ('a' + rng() % 26) };
            changes.push_back ({ site.position, Position { site.position.line, site.position.column + 2 }, letters });
            expected.replace (site.offset, 2, letters);
            first = std::min (first, site.offset);
            last = std::max (last, site.offset);
        }

        Documents documents;
        ASSERT_FALSE (documents.open ("doc", text, 1, "cpp"));
        CppTokens::Edit edit;
        ASSERT_FALSE (documents.change ("doc", 2, changes, c.unit, &edit));
        EXPECT_TRUE (documents.find ("doc")->text == expected);

        EXPECT_EQ (edit.unchangedPrefix, first);
        EXPECT_EQ (edit.unchangedSuffix, text.size() - last - 2);
        EXPECT_EQ (edit.sizeBefore, text.size());
    }
}
