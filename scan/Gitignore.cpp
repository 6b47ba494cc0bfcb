#include "scan/Gitignore.h"

#include <utility>

size_t Gitignore::matchClass (std::string_view pattern, char c, bool& matched)
{
    size_t i = 1;
    const bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');

    if (negated)
        ++i;

    bool found = false;
    const auto first = i;

    for (; i < pattern.size() && (pattern[i] != ']' || i == first); ++i)
    {
        auto low = pattern[i];

        if (low == '\\' && i + 1 < pattern.size())
            low = pattern[++i];

        auto high = low;

        if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']')
        {
            high = pattern[i + 2];
            i += 2;

            if (high == '\\' && i + 1 < pattern.size())
                high = pattern[++i];
        }

        found = found || (c >= low && c <= high);
    }

    if (i >= pattern.size())
        return 0;

    matched = found != negated && c != '/';
    return i + 1;
}

std::vector<Gitignore::Piece> Gitignore::cut (std::string_view pattern)
{
    using Kind = Piece::Kind;
    std::vector<Piece> pieces;

    for (size_t i = 0; i < pattern.size();)
    {
        const auto rest = pattern.substr (i);

        if (rest.substr (0, 2) == "**")
        {
            // x/** matches all within; **/x and a/**/b any folders between
            if (rest.size() == 2)
            {
                pieces.push_back ({ Kind::rest });
                break;
            }

            if (rest[2] == '/')
            {
                pieces.push_back ({ Kind::anyFolders });
                i += 3;
            }
            else
            {
                ++i;    // a ** inside a name is a *
            }

            continue;
        }

        if (rest[0] == '*' || rest[0] == '?')
        {
            pieces.push_back ({ rest[0] == '*' ? Kind::star : Kind::anyCharacter });
            ++i;
            continue;
        }

        bool unused = false;

        if (const auto used = rest[0] == '[' ? matchClass (rest, 0, unused) : 0; used > 0)
        {
            pieces.push_back ({ Kind::characterClass, 0, (std::uint32_t) i });
            i += used;
            continue;
        }

        const bool escaped = rest[0] == '\\' && rest.size() > 1;
        pieces.push_back ({ Kind::character, rest[escaped ? 1 : 0] });
        i += escaped ? 2 : 1;
    }

    std::uint32_t name = 0;

    for (auto& piece : pieces)
    {
        piece.name = name;

        if (piece.kind == Kind::anyFolders || (piece.kind == Kind::character && piece.character == '/'))
            ++name;
    }

    return pieces;
}

bool Gitignore::matches (std::string_view pattern, std::string_view path)
{
    return matches (pattern, cut (pattern), path);
}

// The path is read once, a character at a time, keeping every place in the
// pattern that the characters so far can have reached: no backtracking, so a
// pattern such as *a*a*a*a*b costs no more than its length for each character
// (trying each way a star could match took exponential time).
bool Gitignore::matches (std::string_view pattern, const std::vector<Piece>& pieces, std::string_view path)
{
    using Kind = Piece::Kind;

    // Place 2k is before piece k; 2k + 1 is inside the folders a **/ at k
    // skips, where the pattern goes on only after a /; 2n is the end
    const auto end = (std::uint32_t) (2 * pieces.size());
    const auto places = end + 1;
    const auto names = pieces.empty() ? 1u : pieces.back().name + 1;
    std::vector<std::uint32_t> buffer (3 * (size_t) places + 2 * (size_t) names);
    auto* const reachedIn = buffer.data();
    auto* current = reachedIn + places;
    auto* next = current + places;
    auto* const lastStar = next + places;           // in each name, in this step
    auto* const lastStarIn = lastStar + names;
    std::uint32_t currentCount = 0, nextCount = 0, step = 1;
    bool matchesTheRest = false;

    // A place, and those after it that a * or a **/ matching nothing reaches
    const auto reach = [&] (std::uint32_t place)
    {
        for (;;)
        {
            if (reachedIn[place] == step)
                return;

            reachedIn[place] = step;
            next[nextCount++] = place;

            if (place == end || place % 2 != 0)
                return;

            const auto kind = pieces[place / 2].kind;
            matchesTheRest = matchesTheRest || kind == Kind::rest;

            if (kind != Kind::star && kind != Kind::anyFolders)
                return;

            place += 2;
        }
    };

    reach (0);

    for (const auto c : path)
    {
        if (matchesTheRest)
            return true;

        std::swap (current, next);
        currentCount = std::exchange (nextCount, 0);

        if (currentCount == 0)
            return false;

        ++step;

        for (std::uint32_t k = 0; k < currentCount; ++k)
        {
            const auto place = current[k];

            if (place == end)
                continue;

            if (place % 2 != 0)
            {
                reach (place);

                if (c == '/')
                    reach (place + 1);

                continue;
            }

            const auto& piece = pieces[place / 2];

            switch (piece.kind)
            {
                case Kind::character:
                    if (c == piece.character)
                        reach (place + 2);
                    break;

                case Kind::anyCharacter:
                    if (c != '/')
                        reach (place + 2);
                    break;

                case Kind::characterClass:
                {
                    bool matched = false;
                    matchClass (pattern.substr (piece.classStart), c, matched);

                    if (matched)
                        reach (place + 2);
                    break;
                }

                case Kind::star:
                    if (c != '/')
                        reach (place);
                    break;

                case Kind::anyFolders:
                    reach (place + 1);

                    if (c == '/')
                        reach (place + 2);
                    break;

                case Kind::rest:
                    break;
            }
        }

        // Whatever a place before a * in the same name can still match, the *
        // can too (it takes what the pieces between would): only the last *
        // reached in each name is kept, with what follows it, and *a*a*a*a*b
        // keeps a few places instead of one for each star
        for (std::uint32_t k = 0; k < nextCount; ++k)
        {
            const auto place = next[k];

            if (place % 2 == 0 && place != end && pieces[place / 2].kind == Kind::star)
            {
                const auto name = pieces[place / 2].name;

                if (lastStarIn[name] != step || lastStar[name] < place)
                {
                    lastStar[name] = place;
                    lastStarIn[name] = step;
                }
            }
        }

        std::uint32_t kept = 0;

        for (std::uint32_t k = 0; k < nextCount; ++k)
        {
            const auto place = next[k];
            const bool passed = place % 2 == 0 && place != end && lastStarIn[pieces[place / 2].name] == step
                             && lastStar[pieces[place / 2].name] > place;

            if (! passed)
                next[kept++] = place;
        }

        nextCount = kept;
    }

    return matchesTheRest || reachedIn[end] == step;
}

Gitignore::Gitignore (std::string_view text)
{
    while (! text.empty())
    {
        const auto end = text.find ('\n');
        auto line = text.substr (0, end);
        text.remove_prefix (end == std::string_view::npos ? text.size() : end + 1);

        if (! line.empty() && line.back() == '\r')
            line.remove_suffix (1);

        // Trailing blanks go, unless the last is escaped
        while (! line.empty() && line.back() == ' ' && ! (line.size() > 1 && line[line.size() - 2] == '\\'))
            line.remove_suffix (1);

        if (line.empty() || line[0] == '#')
            continue;

        Rule rule;

        if (line[0] == '!')
        {
            rule.negated = true;
            line.remove_prefix (1);
        }
        else if (line[0] == '\\' && line.size() > 1 && (line[1] == '!' || line[1] == '#'))
        {
            line.remove_prefix (1);
        }

        if (! line.empty() && line.back() == '/')
        {
            rule.foldersOnly = true;
            line.remove_suffix (1);
        }

        rule.anchored = line.find ('/') != std::string_view::npos;

        if (! line.empty() && line[0] == '/')
            line.remove_prefix (1);

        if (line.empty())
            continue;

        rule.pattern = std::string (line);
        rule.pieces = cut (rule.pattern);
        rules.push_back (std::move (rule));
    }
}

Gitignore::Verdict Gitignore::verdict (std::string_view relativePath, bool isFolder) const
{
    const auto slash = relativePath.rfind ('/');
    const auto name = slash == std::string_view::npos ? relativePath : relativePath.substr (slash + 1);

    for (auto rule = rules.rbegin(); rule != rules.rend(); ++rule)
    {
        if (rule->foldersOnly && ! isFolder)
            continue;

        if (matches (rule->pattern, rule->pieces, rule->anchored ? relativePath : name))
            return rule->negated ? Verdict::included : Verdict::ignored;
    }

    return Verdict::none;
}
