#include "scan/Gitignore.h"

namespace
{

// One [...] class at the start of `pattern` against `c`; how much of the
// pattern it took (0 when it is not a class, and [ is then a plain character)
size_t matchClass (std::string_view pattern, char c, bool& matched)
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

} // namespace

bool Gitignore::matches (std::string_view pattern, std::string_view path)
{
    while (! pattern.empty())
    {
        if (pattern.substr (0, 2) == "**")
        {
            const bool wholeName = pattern.size() == 2 || pattern[2] == '/';

            if (wholeName)
            {
                // x/** matches all within; **/x and a/**/b any folders between
                if (pattern.size() == 2)
                    return true;

                const auto rest = pattern.substr (3);

                for (size_t i = 0; i <= path.size(); ++i)
                    if ((i == 0 || path[i - 1] == '/') && matches (rest, path.substr (i)))
                        return true;

                return false;
            }

            pattern.remove_prefix (1);   // a ** inside a name is a *
            continue;
        }

        const auto p = pattern[0];

        if (p == '*')
        {
            const auto rest = pattern.substr (1);

            for (size_t i = 0; i <= path.size(); ++i)
            {
                if (matches (rest, path.substr (i)))
                    return true;

                if (i < path.size() && path[i] == '/')
                    return false;
            }

            return false;
        }

        if (path.empty())
            return false;

        if (p == '?')
        {
            if (path[0] == '/')
                return false;
        }
        else if (p == '[')
        {
            bool matched = false;

            if (const auto used = matchClass (pattern, path[0], matched); used > 0)
            {
                if (! matched)
                    return false;

                pattern.remove_prefix (used);
                path.remove_prefix (1);
                continue;
            }

            if (path[0] != '[')
                return false;
        }
        else
        {
            auto literal = p;

            if (p == '\\' && pattern.size() > 1)
            {
                pattern.remove_prefix (1);
                literal = pattern[0];
            }

            if (path[0] != literal)
                return false;
        }

        pattern.remove_prefix (1);
        path.remove_prefix (1);
    }

    return path.empty();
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

        if (matches (rule->pattern, rule->anchored ? relativePath : name))
            return rule->negated ? Verdict::included : Verdict::ignored;
    }

    return Verdict::none;
}
