#pragma once

#include <string>
#include <string_view>
#include <vector>

// The rules of one .gitignore file, as git reads them for the folder that
// holds it: blank lines and # comments skipped, trailing blanks trimmed
// (unless escaped), ! to take a path back in, a trailing / for folders only,
// a / at the start or in the middle to anchor a pattern to this folder (else
// it matches a name at any depth), and *, ?, [a-z], [!a-z] and ** (**/x,
// x/**, a/**/b) with \ to escape. Not read: git's own exclude files
// (.git/info/exclude, core.excludesFile).
class Gitignore
{
public:
    explicit Gitignore (std::string_view text);

    enum class Verdict { none, ignored, included };

    // What the last matching rule says of a path relative to the file's
    // folder ("src/gen/a.cpp", always with / between names)
    Verdict verdict (std::string_view relativePath, bool isFolder) const;

    bool isEmpty() const   { return rules.empty(); }

    // The glob match, with / never matched by * or ?
    static bool matches (std::string_view pattern, std::string_view path);

private:
    struct Rule
    {
        std::string pattern;
        bool negated = false;
        bool foldersOnly = false;
        bool anchored = false;
    };

    std::vector<Rule> rules;
};
