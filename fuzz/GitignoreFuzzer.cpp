// libFuzzer target for the .gitignore matcher. The input is a .gitignore's
// text, a NUL, then a path. Each line of the text, as a pattern, must match the
// path exactly when the plain matcher that tries every way the stars could
// match says so (on inputs short enough for it); whatever the lengths, a few
// answers known from the path alone must hold, and the rules must give their
// verdict without crashing or hanging: the real matcher costs the pattern's
// length for each byte of the path.
#include "scan/Gitignore.h"
#include "tests/GitignoreReference.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{
    void check (bool condition)
    {
        if (! condition)
            std::abort();
    }

    // The plain matcher is exponential in the stars: these keep it to
    // milliseconds an input
    constexpr size_t maxPatternForReference = 12;
    constexpr size_t maxPathForReference = 16;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string_view input (reinterpret_cast<const char*> (data), size);
    const auto nul = input.find ('\0');
    const auto text = input.substr (0, nul);
    const auto path = nul == std::string_view::npos ? std::string_view() : input.substr (nul + 1);

    for (auto rest = text; ! rest.empty();)
    {
        const auto end = rest.find ('\n');
        const auto pattern = rest.substr (0, end);
        rest.remove_prefix (end == std::string_view::npos ? rest.size() : end + 1);

        const bool matched = Gitignore::matches (pattern, path);

        if (pattern.size() <= maxPatternForReference && path.size() <= maxPathForReference)
            check (matched == GitignoreReference::matches (pattern, path));
    }

    // Whatever the length: ** takes all, * all of one name, and the path with
    // each byte escaped is the path itself
    check (Gitignore::matches ("**", path));
    check (Gitignore::matches ("*", path) == (path.find ('/') == std::string_view::npos));

    std::string escaped;

    for (const auto c : path)
        escaped.append ({ '\\', c });

    check (Gitignore::matches (escaped, path));

    const Gitignore rules (text);

    for (const bool isFolder : { false, true })
    {
        const auto verdict = rules.verdict (path, isFolder);
        check (! rules.isEmpty() || verdict == Gitignore::Verdict::none);
    }

    return 0;
}
