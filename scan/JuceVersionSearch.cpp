#include "scan/JuceVersion.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <fstream>
#include <map>
#include <system_error>
#include <vector>

// Where a tree says which JUCE it builds against. One walk of its folders,
// breadth first and bounded: a vendored JUCE is looked for a few folders
// deep, and the CMake and Projucer files near the top are noted on the way,
// to be read only when no vendored JUCE is found. A huge tree costs at most
// maxFoldersListed listings.
//
// A single file is looked at from its project: the nearest folder above it
// that holds .git (or is a JUCE, or JUCE's modules folder), else the top of the first run of folders above it that
// hold a CMakeLists.txt or a .jucer (a CMake project's subfolders have their
// own), at most projectLevels up; else its own folder.
namespace JuceVersionSearch
{
namespace
{
namespace fs = std::filesystem;

constexpr int maxFolderDepth = 4;           // a JUCE as deep as root/a/b/c/JUCE
constexpr int buildFileDepth = 2;           // .cmake and .jucer files as deep as root/a/b/x.cmake
constexpr size_t maxFoldersListed = 4000;
constexpr size_t maxBuildFiles = 200;
constexpr size_t maxExpandedLength = 4096;  // a version is short: what grows past this is not one       // of each kind: a tree of CMake's own modules could hold thousands
constexpr int projectLevels = 8;
constexpr size_t maxBuildFileBytes = 1024 * 1024;
constexpr size_t maxHeaderBytes = 256 * 1024;
constexpr size_t jucerHeadBytes = 64 * 1024; // the JUCERPROJECT element opens the file

const fs::path headerInModule = fs::path ("system") / "juce_StandardHeader.h";

std::string lower (std::string text)
{
    for (auto& c : text)
        c = (char) std::tolower ((unsigned char) c);

    return text;
}

bool sameWord (std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal (a.begin(), a.end(), b.begin(), [] (char x, char y) { return std::tolower ((unsigned char) x) == std::tolower ((unsigned char) y); });
}

bool endsWith (std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr (text.size() - end.size()) == end;
}

// The start of a regular file (never a FIFO, which could block); nothing
// for what cannot be read
std::optional<std::string> readStart (const fs::path& path, size_t limit)
{
    std::error_code error;

    if (! fs::is_regular_file (path, error))
        return std::nullopt;

    std::ifstream stream (path, std::ios::binary);

    if (! stream)
        return std::nullopt;

    const auto size = fs::file_size (path, error);
    std::string text (error ? limit : std::min ((size_t) size, limit), '\0');
    stream.read (text.data(), (std::streamsize) limit);
    text.resize ((size_t) stream.gcount());
    return text;
}

bool isFile (const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file (path, error);
}

// "8.0.4", "v8.0.4", "refs/tags/8.0.4": a release's tag. A hash, a branch
// or a lone number says nothing.
std::optional<JuceVersion> versionOfTag (std::string_view tag)
{
    if (tag.rfind ("refs/tags/", 0) == 0)
        tag.remove_prefix (10);

    if (! tag.empty() && (tag.front() == 'v' || tag.front() == 'V'))
        tag.remove_prefix (1);

    if (tag.find ('.') == std::string_view::npos)
        return std::nullopt;

    return JuceVersion::parse (tag);
}

//==============================================================================
// juce_StandardHeader.h's JUCE_MAJOR_VERSION, JUCE_MINOR_VERSION and JUCE_BUILDNUMBER
std::optional<JuceVersion> versionOfHeader (const fs::path& path)
{
    const auto text = readStart (path, maxHeaderBytes);

    if (! text)
        return std::nullopt;

    std::map<std::string, int> defined;
    size_t at = 0;

    while (at < text->size())
    {
        auto end = text->find ('\n', at);

        if (end == std::string::npos)
            end = text->size();

        std::string_view line (text->data() + at, end - at);
        at = end + 1;

        const auto skipSpace = [&line]
        {
            while (! line.empty() && (line.front() == ' ' || line.front() == '\t'))
                line.remove_prefix (1);
        };

        skipSpace();

        if (line.empty() || line.front() != '#')
            continue;

        line.remove_prefix (1);
        skipSpace();

        if (line.rfind ("define", 0) != 0)
            continue;

        line.remove_prefix (6);
        const auto spaces = std::min (line.size(), line.find_first_not_of (" \t"));

        if (spaces == 0)
            continue;

        line.remove_prefix (spaces);
        const auto name = line.substr (0, line.find_first_of (" \t"));
        line.remove_prefix (name.size());
        skipSpace();

        const auto digits = line.substr (0, line.find_first_not_of ("0123456789"));

        if (! digits.empty() && digits.size() < 4
             && (name == "JUCE_MAJOR_VERSION" || name == "JUCE_MINOR_VERSION" || name == "JUCE_BUILDNUMBER"))
            defined.emplace (std::string (name), std::stoi (std::string (digits)));
    }

    if (defined.count ("JUCE_MAJOR_VERSION") == 0)
        return std::nullopt;

    return JuceVersion { defined["JUCE_MAJOR_VERSION"], defined["JUCE_MINOR_VERSION"], defined["JUCE_BUILDNUMBER"] };
}

//==============================================================================
// CMake's commands as its parser sees them: comments gone, arguments
// unquoted (nested parentheses only group)
struct Command
{
    std::string name;
    std::vector<std::string> arguments;
};

// After a "[" at `at`: how many "=" the bracket has, where a [[ or [=[ opens
size_t bracketLevel (std::string_view text, size_t at, bool& opens)
{
    size_t i = at + 1;

    while (i < text.size() && text[i] == '=')
        ++i;

    opens = i < text.size() && text[i] == '[';
    return i - at - 1;
}

// Past the end of a bracket text opened at `at`
size_t pastBracket (std::string_view text, size_t at, size_t level, std::string* content = nullptr)
{
    const auto start = at + level + 2;
    const auto close = "]" + std::string (level, '=') + "]";
    const auto end = text.find (close, start);

    if (content != nullptr)
        *content = std::string (text.substr (start, end == std::string_view::npos ? std::string_view::npos : end - start));

    return end == std::string_view::npos ? text.size() : end + close.size();
}

size_t pastComment (std::string_view text, size_t at)
{
    bool opens = false;

    if (at + 1 < text.size() && text[at + 1] == '[')
    {
        const auto level = bracketLevel (text, at + 1, opens);

        if (opens)
            return pastBracket (text, at + 1, level);
    }

    const auto end = text.find ('\n', at);
    return end == std::string_view::npos ? text.size() : end;
}

std::vector<Command> commandsOf (std::string_view text)
{
    std::vector<Command> commands;
    size_t i = 0;

    const auto isNameStart = [] (char c) { return std::isalpha ((unsigned char) c) || c == '_'; };
    const auto isNameChar = [] (char c) { return std::isalnum ((unsigned char) c) || c == '_'; };
    const auto isSpace = [] (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };

    while (i < text.size())
    {
        if (text[i] == '#')
        {
            i = pastComment (text, i);
            continue;
        }

        if (! isNameStart (text[i]))
        {
            ++i;
            continue;
        }

        const auto nameStart = i;

        while (i < text.size() && isNameChar (text[i]))
            ++i;

        Command command;
        command.name = lower (std::string (text.substr (nameStart, i - nameStart)));

        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;

        if (i >= text.size() || text[i] != '(')
            continue;

        ++i;
        int depth = 1;

        while (i < text.size() && depth > 0)
        {
            const auto c = text[i];

            if (isSpace (c))
            {
                ++i;
            }
            else if (c == '(')
            {
                ++depth;
                ++i;
            }
            else if (c == ')')
            {
                --depth;
                ++i;
            }
            else if (c == '#')
            {
                i = pastComment (text, i);
            }
            else if (c == '"')
            {
                std::string argument;

                for (++i; i < text.size() && text[i] != '"'; ++i)
                {
                    if (text[i] == '\\' && i + 1 < text.size())
                        ++i;

                    argument += text[i];
                }

                ++i;
                command.arguments.push_back (std::move (argument));
            }
            else
            {
                bool opens = false;

                if (c == '[')
                {
                    const auto level = bracketLevel (text, i, opens);

                    if (opens)
                    {
                        std::string argument;
                        i = pastBracket (text, i, level, &argument);
                        command.arguments.push_back (std::move (argument));
                        continue;
                    }
                }

                const auto start = i;

                while (i < text.size() && ! isSpace (text[i]) && text[i] != '(' && text[i] != ')')
                    ++i;

                command.arguments.emplace_back (text.substr (start, i - start));
            }
        }

        commands.push_back (std::move (command));
    }

    return commands;
}

using Variables = std::map<std::string, std::string>;

// ${NAME} where set() gave NAME a value; left as written otherwise
std::string expanded (std::string text, const Variables& variables)
{
    for (int round = 0; round < 4; ++round)
    {
        bool changed = false;

        // What a round puts in is looked at by the next, never by itself:
        // set (A "${A};b") must not grow without end
        for (size_t at = text.find ("${"); at != std::string::npos && text.size() < maxExpandedLength; at = text.find ("${", at))
        {
            const auto end = text.find ('}', at);

            if (end == std::string::npos)
                break;

            if (const auto found = variables.find (text.substr (at + 2, end - at - 2)); found != variables.end())
            {
                text.replace (at, end - at + 1, found->second);
                at += found->second.size();
                changed = true;
            }
            else
            {
                at = end + 1;
            }
        }

        if (! changed)
            break;
    }

    return text;
}

// Whether a repository (a URL, "owner/name", CPM's "gh:owner/name") is JUCE's
bool namesJuce (std::string repository)
{
    while (! repository.empty() && (repository.back() == '/'))
        repository.pop_back();

    if (endsWith (lower (repository), ".git"))
        repository.resize (repository.size() - 4);

    const auto slash = repository.find_last_of ("/:");
    return sameWord (slash == std::string::npos ? repository : repository.substr (slash + 1), "juce");
}

// A release's archive: .../archive/refs/tags/8.0.4.zip, .../archive/v8.0.4.tar.gz
std::optional<JuceVersion> versionOfUrl (std::string url)
{
    if (lower (url).find ("juce") == std::string::npos)
        return std::nullopt;

    for (const auto* extension : { ".zip", ".tar.gz", ".tar.xz", ".tar.bz2", ".tgz" })
        if (endsWith (lower (url), extension))
            url.resize (url.size() - std::string_view (extension).size());

    const auto slash = url.rfind ('/');
    return versionOfTag (slash == std::string::npos ? url : url.substr (slash + 1));
}

// The value after a keyword in a command's arguments
std::optional<std::string> valueAfter (const Command& command, std::string_view keyword)
{
    for (size_t i = 0; i + 1 < command.arguments.size(); ++i)
        if (command.arguments[i] == keyword)
            return command.arguments[i + 1];

    return std::nullopt;
}

struct Said
{
    JuceVersion version;
    std::string how;
};

// What said so: a file, and how (empty for a vendored JUCE's header)
struct Source
{
    JuceVersion version;
    fs::path file;
    std::string how;
};

// CPM's shorthand: "gh:juce-framework/JUCE@8.0.4#8.0.4", either part optional
std::optional<Said> cpmShorthand (std::string text)
{
    std::string tag, version;

    if (const auto hash = text.rfind ('#'); hash != std::string::npos)
    {
        tag = text.substr (hash + 1);
        text.resize (hash);
    }

    if (const auto at = text.rfind ('@'); at != std::string::npos && at > text.find_last_of ("/:"))
    {
        version = text.substr (at + 1);
        text.resize (at);
    }

    if (! namesJuce (text))
        return std::nullopt;

    if (const auto fromTag = versionOfTag (tag))
        return Said { *fromTag, "CPMAddPackage" };

    if (const auto given = versionOfTag (version))
        return Said { *given, "CPMAddPackage" };

    return std::nullopt;
}

// What one command says of JUCE's version, if anything
std::optional<Said> saidBy (const Command& command)
{
    const auto& arguments = command.arguments;

    if (command.name == "find_package" && arguments.size() >= 2 && sameWord (arguments[0], "juce"))
    {
        // A range (7.0.5...<9) is read by its lowest
        const auto& given = arguments[1];

        if (const auto version = versionOfTag (given.substr (0, given.find ("..."))))
            return Said { *version, "find_package" };

        if (const auto major = JuceVersion::parse (given.substr (0, given.find ("..."))))
            return Said { *major, "find_package" };

        return std::nullopt;
    }

    if (command.name == "fetchcontent_declare" && ! arguments.empty())
    {
        const auto repository = valueAfter (command, "GIT_REPOSITORY");
        const auto url = valueAfter (command, "URL");

        if (! (sameWord (arguments[0], "juce") || (repository && namesJuce (*repository))
               || (url && lower (*url).find ("juce-framework/juce") != std::string::npos)))
            return std::nullopt;

        if (const auto tag = valueAfter (command, "GIT_TAG"))
            if (const auto version = versionOfTag (*tag))
                return Said { *version, "FetchContent_Declare GIT_TAG" };

        if (url)
            if (const auto version = versionOfUrl (*url))
                return Said { *version, "FetchContent_Declare URL" };

        return std::nullopt;
    }

    if ((command.name == "cpmaddpackage" || command.name == "cpmfindpackage") && ! arguments.empty())
    {
        static const char* const keywords[] { "NAME", "URI", "GITHUB_REPOSITORY", "GITLAB_REPOSITORY", "GIT_REPOSITORY", "URL", "VERSION", "GIT_TAG" };
        const bool keyworded = std::any_of (std::begin (keywords), std::end (keywords), [&] (const char* k) { return arguments[0] == k; });

        if (! keyworded)
            return cpmShorthand (arguments[0]);

        if (const auto uri = valueAfter (command, "URI"))
            if (auto said = cpmShorthand (*uri))
                return said;

        const auto name = valueAfter (command, "NAME");
        const auto github = valueAfter (command, "GITHUB_REPOSITORY");
        const auto repository = valueAfter (command, "GIT_REPOSITORY");

        if (! ((name && sameWord (*name, "juce")) || (github && namesJuce (*github)) || (repository && namesJuce (*repository))))
            return std::nullopt;

        if (const auto tag = valueAfter (command, "GIT_TAG"))
            if (const auto version = versionOfTag (*tag))
                return Said { *version, "CPMAddPackage GIT_TAG" };

        if (const auto given = valueAfter (command, "VERSION"))
            if (const auto version = versionOfTag (*given))
                return Said { *version, "CPMAddPackage VERSION" };

        if (const auto url = valueAfter (command, "URL"))
            if (const auto version = versionOfUrl (*url))
                return Said { *version, "CPMAddPackage URL" };
    }

    return std::nullopt;
}

//==============================================================================
// A .jucer's JUCERPROJECT element: jucerVersion, the Projucer's (and so
// JUCE's) version that saved it; jucerFormatVersion is the file format's
std::optional<JuceVersion> versionOfJucer (const fs::path& path)
{
    const auto text = readStart (path, jucerHeadBytes);

    if (! text)
        return std::nullopt;

    const auto element = text->find ("<JUCERPROJECT");

    if (element == std::string::npos)
        return std::nullopt;

    const auto end = text->find ('>', element);
    const std::string_view attributes (text->data() + element, (end == std::string::npos ? text->size() : end) - element);

    for (auto at = attributes.find ("jucerVersion"); at != std::string_view::npos; at = attributes.find ("jucerVersion", at + 1))
    {
        if (! std::isspace ((unsigned char) attributes[at - 1]))
            continue;

        auto rest = attributes.substr (at + 12);
        rest.remove_prefix (std::min (rest.size(), rest.find_first_not_of (" \t\r\n")));

        if (rest.empty() || rest.front() != '=')
            continue;

        rest.remove_prefix (1);
        rest.remove_prefix (std::min (rest.size(), rest.find_first_not_of (" \t\r\n")));

        if (rest.empty() || (rest.front() != '"' && rest.front() != '\''))
            continue;

        const auto quote = rest.front();
        rest.remove_prefix (1);
        return versionOfTag (rest.substr (0, rest.find (quote)));
    }

    return std::nullopt;
}

//==============================================================================
bool isSkipped (const std::string& name)
{
    const auto named = lower (name);

    return name.empty() || name[0] == '.' || named.rfind ("build", 0) == 0 || named.rfind ("cmake-build", 0) == 0
        || named == "node_modules" || named == "_deps";
}

bool holdsJucer (const fs::path& folder)
{
    std::error_code error;

    for (fs::directory_iterator it (folder, fs::directory_options::skip_permission_denied, error), end; ! error && it != end; it.increment (error))
        if (lower (it->path().extension().string()) == ".jucer")
            return true;

    return false;
}

// The folder a single file's project lives in (see the top of the file)
fs::path projectOf (const fs::path& folder)
{
    std::error_code error;
    fs::path project;

    auto at = folder;

    for (int level = 0; level < projectLevels; ++level)
    {
        // A file of JUCE's own is read as that JUCE
        if (fs::exists (at / ".git", error) || isFile (at / "modules" / "juce_core" / headerInModule)
             || isFile (at / "juce_core" / headerInModule))
            return at;

        const bool builds = isFile (at / "CMakeLists.txt") || holdsJucer (at);

        if (builds)
            project = at;
        else if (! project.empty())
            return project;

        if (! at.has_parent_path() || at.parent_path() == at)
            break;

        at = at.parent_path();
    }

    return project.empty() ? folder : project;
}

// One bounded walk of a folder: a vendored JUCE as soon as it is found, and
// the build files near the top noted for the rules after it
class Search
{
    struct Folder
    {
        fs::path path;
        int depth;
    };

    struct Entry
    {
        std::string name;
        fs::path path;
        bool isFolder, isLink, isFile;
    };

public:
    explicit Search (fs::path folder) : root (std::move (folder)) {}

    std::optional<Source> run()
    {
        // The root may be a JUCE, or its modules folder
        if (auto found = vendored (root / "modules" / "juce_core"))
            return found;

        if (auto found = vendored (root / "juce_core"))
            return found;

        // Submodules may sit deeper than the walk goes
        if (const auto modules = readStart (root / ".gitmodules", maxBuildFileBytes))
            for (const auto& path : submodulePaths (*modules))
                if (auto found = vendored (root / path / "modules" / "juce_core"))
                    return found;

        return walk();
    }

    std::vector<fs::path> cmakeFiles, jucerFiles;
    const fs::path root;

private:
    std::optional<Source> vendored (const fs::path& juceCore) const
    {
        const auto header = juceCore / headerInModule;

        if (const auto version = versionOfHeader (header))
            return Source { *version, header, {} };

        return std::nullopt;
    }

    static std::vector<fs::path> submodulePaths (const std::string& text)
    {
        std::vector<fs::path> paths;

        size_t at = 0;

        while (at < text.size())
        {
            auto end = text.find ('\n', at);

            if (end == std::string::npos)
                end = text.size();

            std::string line = text.substr (at, end - at);
            at = end + 1;

            const auto first = line.find_first_not_of (" \t");

            if (first == std::string::npos || line.compare (first, 4, "path") != 0)
                continue;

            const auto equals = line.find ('=', first + 4);

            if (equals == std::string::npos || line.find_first_not_of (" \t", first + 4) != equals)
                continue;

            auto value = line.substr (equals + 1);
            value.erase (0, value.find_first_not_of (" \t"));
            value.erase (value.find_last_not_of (" \t\r") + 1);

            const fs::path path (value);

            // Within the tree only
            if (value.empty() || path.is_absolute() || path.has_root_name()
                 || std::any_of (path.begin(), path.end(), [] (const fs::path& part) { return part == ".."; }))
                continue;

            paths.push_back (path);
        }

        return paths;
    }

    std::optional<Source> walk()
    {
        std::deque<Folder> waiting { { root, 0 } };
        size_t listed = 0;

        while (! waiting.empty() && listed < maxFoldersListed)
        {
            const auto folder = std::move (waiting.front());
            waiting.pop_front();
            ++listed;

            std::vector<Entry> entries;
            std::error_code error;

            for (fs::directory_iterator it (folder.path, fs::directory_options::skip_permission_denied, error), end;
                 ! error && it != end; it.increment (error))
            {
                std::error_code typeError;
                const bool isLink = it->is_symlink (typeError);
                const auto status = isLink ? it->status (typeError) : it->symlink_status (typeError);

                if (! typeError)
                    entries.push_back ({ it->path().filename().string(), it->path(), fs::is_directory (status), isLink, fs::is_regular_file (status) });
            }

            std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) { return a.name < b.name; });

            for (const auto& entry : entries)
            {
                if (entry.isFile)
                {
                    note (entry, folder.depth);
                    continue;
                }

                if (! entry.isFolder || isSkipped (entry.name))
                    continue;

                // The name says where a JUCE may be: only those cost a look.
                // A link to a folder is looked into, not walked (a loop).
                if (entry.name == "modules" || entry.isLink)
                    if (auto found = vendored (entry.path / (entry.isLink ? "modules/juce_core" : "juce_core")))
                        return found;

                if (entry.name == "juce_core" || entry.isLink)
                    if (auto found = vendored (entry.isLink ? entry.path / "juce_core" : entry.path))
                        return found;

                if (! entry.isLink && folder.depth < maxFolderDepth)
                    waiting.push_back ({ entry.path, folder.depth + 1 });
            }
        }

        return std::nullopt;
    }

    // The root's CMakeLists.txt first, then .cmake files near the top, then
    // the CMakeLists.txt of the root's subfolders (a tree of several projects)
    std::vector<fs::path> subfolderLists;

    void note (const Entry& entry, int depth)
    {
        const auto named = lower (entry.name);

        const auto add = [&entry] (std::vector<fs::path>& files)
        {
            if (files.size() < maxBuildFiles)
                files.push_back (entry.path);
        };

        if (entry.name == "CMakeLists.txt" && depth <= 1)
            add (depth == 0 ? cmakeFiles : subfolderLists);
        else if (endsWith (named, ".cmake") && depth <= buildFileDepth)
            add (cmakeFiles);
        else if (endsWith (named, ".jucer") && depth <= buildFileDepth)
            add (jucerFiles);
    }

public:
    std::vector<fs::path> buildLists() const
    {
        auto lists = cmakeFiles;

        // The root's own CMakeLists.txt comes before the .cmake files listed with it
        std::stable_partition (lists.begin(), lists.end(), [] (const fs::path& p) { return p.filename() == "CMakeLists.txt"; });
        lists.insert (lists.end(), subfolderLists.begin(), subfolderLists.end());
        return lists;
    }
};

std::optional<Source> fromCMake (const Search& search)
{
    const auto files = search.buildLists();
    std::vector<std::pair<fs::path, std::vector<Command>>> read;
    Variables variables;

    // Versions are often set() once and used by name: all the files' set()s first
    for (const auto& file : files)
    {
        const auto text = readStart (file, maxBuildFileBytes);

        if (! text)
            continue;

        auto commands = commandsOf (*text);

        for (const auto& command : commands)
            if (command.name == "set" && command.arguments.size() >= 2)
                variables.emplace (command.arguments[0], command.arguments[1]);

        read.emplace_back (file, std::move (commands));
    }

    for (auto& [file, commands] : read)
    {
        for (auto& command : commands)
        {
            for (auto& argument : command.arguments)
                argument = expanded (std::move (argument), variables);

            if (const auto said = saidBy (command))
                return Source { said->version, file, said->how };
        }
    }

    return std::nullopt;
}

std::optional<Source> fromJucer (const Search& search)
{
    for (const auto& file : search.jucerFiles)
        if (const auto version = versionOfJucer (file))
            return Source { *version, file, "jucerVersion" };

    return std::nullopt;
}

} // namespace

Found find (const fs::path& given)
{
    std::error_code error;
    const auto status = fs::status (given, error);

    if (error || ! fs::exists (status))
        return { JuceVersion::latestKnown(), {}, false };

    const bool isFolder = fs::is_directory (status);
    auto root = isFolder ? given : given.parent_path();

    if (root.empty())
        root = ".";

    // Said relative to the folder given, or to the file's own folder
    const auto base = root;

    if (! isFolder)
    {
        auto absolute = fs::absolute (root, error).lexically_normal();

        if (! absolute.has_filename())
            absolute = absolute.parent_path();

        root = projectOf (absolute);
    }

    Search search (root);
    auto source = search.run();

    if (! source)
        source = fromCMake (search);

    if (! source)
        source = fromJucer (search);

    if (! source)
        return { JuceVersion::latestKnown(), {}, false };

    auto file = source->file;

    if (! isFolder)
    {
        auto absoluteBase = fs::absolute (base, error).lexically_normal();
        file = file.lexically_relative (absoluteBase.has_filename() ? absoluteBase : absoluteBase.parent_path());
    }
    else
    {
        file = file.lexically_relative (root);
    }

    auto from = (file.empty() ? source->file : file).generic_string();

    if (! source->how.empty())
        from += " (" + source->how + ")";

    return { source->version, from, true };
}

} // namespace JuceVersionSearch
