#pragma once

#include <cstdint>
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

    // The glob match, with / never matched by * or ?. It takes time in
    // proportion to the pattern's length times the path's at worst, however
    // many stars the pattern holds.
    static bool matches (std::string_view pattern, std::string_view path);

    // One [...] class at the start of `pattern` against `c`: how much of the
    // pattern it took (0 when it is not a class, and [ is then a plain
    // character), with `matched` set. / is never in a class.
    static size_t matchClass (std::string_view pattern, char c, bool& matched);

private:
    // A pattern cut into what each part matches: a character, ?, a [...]
    // class (where it starts in the pattern), * within a name, **/ (any
    // folders, or none), or a trailing ** (all that is left); and which name
    // of the pattern it is in (the pieces before it that can match a /)
    struct Piece
    {
        enum class Kind : std::uint8_t { character, anyCharacter, characterClass, star, anyFolders, rest };

        Kind kind = Kind::character;
        char character = 0;
        std::uint32_t classStart = 0;
        std::uint32_t name = 0;
    };

    static std::vector<Piece> cut (std::string_view pattern);
    static bool matches (std::string_view pattern, const std::vector<Piece>& pieces, std::string_view path);

    struct Rule
    {
        std::string pattern;
        std::vector<Piece> pieces;
        bool negated = false;
        bool foldersOnly = false;
        bool anchored = false;
    };

    std::vector<Rule> rules;
};
