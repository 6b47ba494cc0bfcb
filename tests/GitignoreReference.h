#pragma once

#include "scan/Gitignore.h"

#include <string_view>

// The .gitignore glob match written the plain way, by trying every way each
// star could match: the meaning Gitignore::matches must keep. Exponential in
// the stars, so only for short patterns and paths (the unit tests and the
// fuzzer hold the real matcher to it on those). A [...] class is read by
// the matcher's own reader: what this holds the matcher to is the stars.
namespace GitignoreReference
{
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

                if (const auto used = Gitignore::matchClass (pattern, path[0], matched); used > 0)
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
