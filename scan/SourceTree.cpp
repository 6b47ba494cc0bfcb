#include "scan/SourceTree.h"

#include "scan/Gitignore.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace SourceTree
{
namespace
{

// A .gitignore's rules and the folder they are for, relative to the walk's start
struct IgnoreFile
{
    std::string base;      // "" or "src/gen/"
    std::unique_ptr<Gitignore> rules;
};

std::string lowerCase (std::string text)
{
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');

    return text;
}

std::string nameOf (const fs::path& path)
{
    const auto name = path.filename().u8string();
    return std::string (name.begin(), name.end());
}

class Walk
{
public:
    Walk (const Options& o, const FileFound& f, const ProblemFound& p) : options (o), onFile (f), onProblem (p) {}

    // `canonical`: the folder's path with every link resolved, worked out
    // only where a link was followed (a syscall for each name on the way)
    void folder (const fs::path& path, const fs::path& canonical, const std::string& relative)
    {
        if (! visited.insert (canonical).second)
        {
            onProblem ({ shownPath (path), "skipped: a link back to a folder already scanned", true });
            return;
        }

        std::error_code error;
        std::vector<std::pair<std::string, fs::directory_entry>> entries;
        fs::directory_iterator it (path, error);

        for (; ! error && it != fs::directory_iterator(); it.increment (error))
            entries.emplace_back (nameOf (it->path()), *it);

        if (error)
        {
            onProblem ({ shownPath (path), "cannot be read: " + error.message() });
            return;
        }

        std::sort (entries.begin(), entries.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

        const auto ignoresBefore = ignores.size();

        for (const auto& [name, entry] : entries)
            if (name == ".gitignore")
                readIgnoreFile (entry.path(), relative);

        for (const auto& [name, entry] : entries)
        {
            const auto childRelative = relative + name;

            // The entry's own type comes with the listing; a link's target
            // costs a stat
            std::error_code statError;
            const bool isLink = entry.is_symlink (statError);
            const auto status = isLink ? entry.status (statError) : entry.symlink_status (statError);

            if (fs::is_directory (status))
            {
                if (name[0] == '.' || name.rfind ("build", 0) == 0 || isIgnored (childRelative, true))
                    continue;

                std::error_code canonicalError;
                const auto childCanonical = isLink ? fs::canonical (entry.path(), canonicalError) : canonical / entry.path().filename();

                if (! canonicalError)
                    folder (entry.path(), childCanonical, childRelative + "/");
            }
            else if (fs::is_regular_file (status))
            {
                if (! hasWantedExtension (name) || isIgnored (childRelative, false))
                    continue;

                onFile ({ entry.path(), shownPath (entry.path()) });
            }
            else if (isLink && ! fs::exists (status) && hasWantedExtension (name) && ! isIgnored (childRelative, false))
            {
                onProblem ({ shownPath (entry.path()), "skipped: a link to nothing", true });
            }
        }

        ignores.resize (ignoresBefore);
    }

private:
    const Options& options;
    const FileFound& onFile;
    const ProblemFound& onProblem;
    std::set<fs::path> visited;
    std::vector<IgnoreFile> ignores;

    void readIgnoreFile (const fs::path& path, const std::string& relative)
    {
        std::error_code error;

        if (! fs::is_regular_file (path, error))
            return;

        std::ifstream stream (path, std::ios::binary);
        std::stringstream text;
        text << stream.rdbuf();

        auto rules = std::make_unique<Gitignore> (text.str());

        if (! rules->isEmpty())
            ignores.push_back ({ relative, std::move (rules) });
    }

    // The innermost .gitignore that has a say decides, as in git
    bool isIgnored (const std::string& relative, bool isFolder) const
    {
        for (auto file = ignores.rbegin(); file != ignores.rend(); ++file)
        {
            const auto verdict = file->rules->verdict (std::string_view (relative).substr (file->base.size()), isFolder);

            if (verdict != Gitignore::Verdict::none)
                return verdict == Gitignore::Verdict::ignored;
        }

        return false;
    }

    bool hasWantedExtension (const std::string& name) const
    {
        const auto dot = name.rfind ('.');

        if (dot == std::string::npos || dot == 0)
            return false;

        const auto extension = lowerCase (name.substr (dot));
        return std::find (options.extensions.begin(), options.extensions.end(), extension) != options.extensions.end();
    }
};

} // namespace

//==============================================================================
std::vector<std::string> defaultExtensions()
{
    return { ".h", ".hh", ".hpp", ".hxx", ".c", ".cc", ".cpp", ".cxx", ".mm", ".m", ".inl", ".ipp" };
}

std::string shownPath (const fs::path& path)
{
    auto preferred = path;
    preferred.make_preferred();
    const auto text = preferred.u8string();
    return std::string (text.begin(), text.end());
}

fs::path pathFromText (const std::string& utf8)
{
    return fs::u8path (utf8);
}

void collect (const fs::path& given, const Options& options, const FileFound& onFile, const ProblemFound& onProblem)
{
    std::error_code error;
    const auto status = fs::status (given, error);

    if (error || ! fs::exists (status))
    {
        const bool missing = ! error || error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
        onProblem ({ shownPath (given), missing ? "no such file or folder" : "cannot be read: " + error.message() });
        return;
    }

    if (fs::is_directory (status))
    {
        const auto canonical = fs::canonical (given, error);
        Walk (options, onFile, onProblem).folder (given, error ? given : canonical, "");
        return;
    }

    if (! fs::is_regular_file (status))
    {
        onProblem ({ shownPath (given), "is not a file or a folder" });
        return;
    }

    onFile ({ given, shownPath (given) });
}

} // namespace SourceTree
