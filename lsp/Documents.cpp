#include "lsp/Documents.h"

#include <algorithm>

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

    // Edited in place, a keystroke at a time: a document that grows past
    // the bounds is dropped, so nothing needs keeping to go back to
    auto& document = found->second;
    auto& text = document.text;
    const auto sizeBefore = text.size();
    CppTokens::Edit edited { sizeBefore, sizeBefore, sizeBefore };

    // Each change applies to the text as the ones before it left it
    for (const auto& change : changes)
    {
        if (! change.start || ! change.end)
        {
            edited = CppTokens::combine (edited, { 0, 0, text.size() });
            text = change.text;
            continue;
        }

        const SourcePositions::LineIndex lines (text);
        const auto start = lines.offsetOf (*change.start, unit);
        const auto end = std::max (start, lines.offsetOf (*change.end, unit));
        edited = CppTokens::combine (edited, { start, text.size() - end, text.size() });
        text.replace (start, end - start, change.text);

        if (text.size() > maxDocumentBytes)
            break;
    }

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
