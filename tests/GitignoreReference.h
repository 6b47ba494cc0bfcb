#pragma once

#include <string_view>

// The .gitignore glob match written the plain way, by trying every way each
// star could match: the meaning Gitignore::matches must keep. Exponential in
// the stars, so only for short patterns and paths (the unit tests and the
// fuzzer hold the real matcher to it on those).
namespace GitignoreReference
{
    // One [...] class at the start of `pattern` against `c`: how much of the
    // pattern it took, 0 when it is no class (an unclosed [ is a character)
    inline size_t matchClass (std::string_view pattern, char c, bool& matched)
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

    inline bool matches (std::string_view pattern, std::string_view path)
    {
        while (! pattern.empty())
        {
            if (pattern.substr (0, 2) == "**")
            {
                if (pattern.size() == 2)
                    return true;

                if (pattern[2] == '/')
                {
                    for (size_t i = 0; i <= path.size(); ++i)
                        if ((i == 0 || path[i - 1] == '/') && matches (pattern.substr (3), path.substr (i)))
                            return true;

                    return false;
                }

                pattern.remove_prefix (1);
                continue;
            }

            if (pattern[0] == '*')
            {
                for (size_t i = 0; i <= path.size(); ++i)
                {
                    if (matches (pattern.substr (1), path.substr (i)))
                        return true;

                    if (i < path.size() && path[i] == '/')
                        return false;
                }

                return false;
            }

            if (path.empty())
                return false;

            if (pattern[0] == '?')
            {
                if (path[0] == '/')
                    return false;
            }
            else if (pattern[0] == '[')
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
                auto literal = pattern[0];

                if (literal == '\\' && pattern.size() > 1)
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
}
