#pragma once

#include "scan/CppTokens.h"
#include "scan/SourcePositions.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

// The documents the editor has open, as it last said they are: their text
// (UTF-8), version and language. Memory is bounded: a document may hold at
// most maxDocumentBytes and all together at most maxTotalBytes; a document
// that would go past either is dropped with a reason (the editor is told),
// and a close frees its text at once.
class Documents
{
public:
    static constexpr size_t maxDocumentBytes = 16 * 1024 * 1024;
    static constexpr size_t maxTotalBytes = 256 * 1024 * 1024;

    struct Document
    {
        std::string text;
        int version = 0;
        std::string languageId;
    };

    // Each returns what was wrong, or nothing
    std::optional<std::string> open (const std::string& uri, std::string text, int version, const std::string& languageId);
    std::optional<std::string> close (const std::string& uri);

    // One change: the range (in `unit` columns) replaced by `text`, or the
    // whole text when there is no range
    struct Change
    {
        std::optional<SourcePositions::Position> start, end;
        std::string text;
    };

    // `edit` is told what part of the text the changes left as it was
    std::optional<std::string> change (const std::string& uri, int version, const std::vector<Change>& changes,
                                       SourcePositions::Unit unit, CppTokens::Edit* edit = nullptr);

    const Document* find (const std::string& uri) const;

    // Every open document's URI
    std::vector<std::string> uris() const;

    size_t totalBytes() const   { return total; }
    size_t count() const        { return documents.size(); }

private:
    std::map<std::string, Document> documents;
    size_t total = 0;
};
