/*
 * Turns a path given by the user into callbacks: a file is handed on at once, a folder is walked
 * by a pool of threads that share one stack of folders still to list. Each listing sorts its
 * entries by name and numbers them, so every result carries an order that does not depend on
 * thread timing. Links to folders are set aside and followed one by one, only after the walk that
 * found them has ended. A map from resolved path to first visitor keeps linked folders from being
 * read twice, and a chain of .gitignore rules travels down with each folder.
 */
#include "scan/SourceTree.h"

#include "scan/Gitignore.h"

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace SourceTree
{
namespace
{

// The .gitignore files that have a say in a folder, innermost first; each
// folder's list shares its parent's
struct IgnoreFile
{
    std::string base;      // "" or "src/gen/", relative to the walk's start
    std::unique_ptr<Gitignore> rules;
    std::shared_ptr<const IgnoreFile> outer;
};

using Ignores = std::shared_ptr<const IgnoreFile>;

// Changes ASCII letters only, whatever the locale, so the bytes of other UTF-8 characters pass
// through untouched.
std::string lowerCase (std::string text)
{
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');

    return text;
}

std::string nameOf (const fs::path& path)
{
    // Copied by iterators because u8string() gives a std::string in C++17 but a std::u8string in
    // C++20; this compiles with both.
    const auto name = path.filename().u8string();
    return std::string (name.begin(), name.end());
}

// Compares whole path components, not characters: "/a/bc" is not within "/a/b", while a folder is
// within itself. Both paths need their links resolved for the answer to hold.
bool isWithin (const fs::path& path, const fs::path& folder)
{
    return std::mismatch (folder.begin(), folder.end(), path.begin(), path.end()).first == folder.end();
}

// A folder to list
struct Folder
{
    fs::path path;
    fs::path canonical;         // with every link resolved, worked out only where one was followed
    std::string relative;       // "" or "src/gen/"
    Ignores ignores;            // of the folders above it
    Order order;
    bool throughLink = false;   // so it may have been walked already, by another way
};

// A link to a folder, followed (or not) once the folders have been listed,
// in the walk's order, so that which of two ways to a folder comes first
// does not depend on which thread lists what first
struct Link
{
    fs::path path;
    std::string relative;
    Ignores ignores;
    Order order;
};

// Whose walk a folder is in, by its path with every link resolved
struct Walker
{
    Order order;
    std::string shown;
};

// While a walk's threads run, `lock` guards `queue`, `busy`, `claims` and `links`. Between walks
// the helpers have been joined, so run() and follow() use them without it. The options and
// callbacks are held by reference and must outlive the walk.
class Walk
{
public:
    Walk (const Options& o, const FileFound& f, const ProblemFound& p, int t)
        : options (o), onFile (f), onProblem (p), threads (std::max (1, t))
    {
    }

    void run (const fs::path& root, const fs::path& canonical, const Order& order)
    {
        rootCanonical = canonical;
        // Claimed before any listing, so that a link met later that leads back to the root is
        // recognised. list() finds this claim too, but goes on because the root is not marked
        // `throughLink`.
        claims[canonical] = { order, shownPath (root) };
        walkFrom ({ root, canonical, "", nullptr, order, false });

        // Then the links, first in the walk's order first: following one
        // may find more
        while (! links.empty())
        {
            const auto first = std::min_element (links.begin(), links.end(),
                                                 [] (const Link& a, const Link& b) { return a.order < b.order; });
            // Taken out of the vector before it is followed: follow() may add links, which can
            // move the vector's storage.
            const auto link = std::move (*first);
            links.erase (first);
            follow (link);
        }
    }

private:
    const Options& options;
    const FileFound& onFile;
    const ProblemFound& onProblem;
    const int threads;

    fs::path rootCanonical;
    std::mutex lock;
    std::condition_variable wake;
    std::vector<Folder> queue;      // taken from the back: depth first
    // Threads now listing a folder, each of which may still add to the queue
    int busy = 0;
    std::map<fs::path, Walker> claims;
    std::vector<Link> links;

    // Lists `start` and every folder under it, on `threads` threads
    void walkFrom (Folder start)
    {
        queue.push_back (std::move (start));
        std::vector<std::thread> helpers;

        for (int t = 1; t < threads; ++t)
            helpers.emplace_back ([this] { work(); });

        // The calling thread works too, so `threads` of 1 starts no helper and every callback
        // comes from the caller's thread.
        work();

        for (auto& helper : helpers)
            helper.join();
    }

    void work()
    {
        for (;;)
        {
            Folder next;

            {
                std::unique_lock<std::mutex> held (lock);
                // An empty queue alone does not mean the end, since a busy thread may be about to
                // add subfolders. The walk is over only when the queue is empty and nobody is
                // listing.
                wake.wait (held, [this] { return ! queue.empty() || busy == 0; });

                if (queue.empty())
                    return;

                next = std::move (queue.back());
                queue.pop_back();
                ++busy;
            }

            list (next);

            {
                const std::lock_guard<std::mutex> held (lock);

                // list() has queued its subfolders by now, so zero here with an empty queue is
                // final; the sleeping threads are woken to see it and return.
                if (--busy == 0 && queue.empty())
                    wake.notify_all();
            }
        }
    }

    void follow (const Link& link)
    {
        std::error_code error;
        const auto target = fs::canonical (link.path, error);

        if (error)
            return;

        // The walk from the root is complete by now, so a folder inside it is already claimed
        // under its own name. "Already" and "to be" go by place in the order, not by time: a link
        // at {0} to a folder at {1} says "to be scanned".
        if (const auto claimed = claims.find (target); claimed != claims.end())
        {
            onProblem ({ shownPath (link.path),
                         std::string ("skipped: a link to a folder ") + (isWithin (target, rootCanonical) ? "inside" : "outside")
                             + " the walk, " + (claimed->second.order < link.order ? "already scanned" : "to be scanned")
                             + " as " + claimed->second.shown,
                         true, link.order });
            return;
        }

        // The folder keeps the link's place in `relative`, so .gitignore patterns match the path
        // as seen in the walk, while `target` is what later claims are compared with.
        walkFrom ({ link.path, target, link.relative, link.ignores, link.order, true });
    }

    void list (const Folder& folder)
    {
        {
            const std::lock_guard<std::mutex> held (lock);
            // Claims the folder, or finds who has it, in one step under the lock. A linked folder
            // can contain one walked before: after a link to /x/y, a link to /x comes upon /x/y
            // again and stops there.
            const auto [claimed, isNew] = claims.try_emplace (folder.canonical, Walker { folder.order, shownPath (folder.path) });

            // Only a folder reached through a link can have been reached before
            if (! isNew && folder.throughLink)
            {
                const auto message = "skipped: the same folder as " + claimed->second.shown
                                   + (claimed->second.order < folder.order ? ", already scanned" : ", to be scanned");
                onProblem ({ shownPath (folder.path), message, true, folder.order });
                return;
            }
        }

        std::error_code error;
        std::vector<std::pair<std::string, fs::directory_entry>> entries;
        fs::directory_iterator it (folder.path, error);

        for (; ! error && it != fs::directory_iterator(); it.increment (error))
            entries.emplace_back (nameOf (it->path()), *it);

        // A failed open or a failed step both end the loop above and arrive here, so a folder read
        // only in part hands on none of its entries.
        if (error)
        {
            onProblem ({ shownPath (folder.path), "cannot be read: " + error.message(), false, folder.order });
            return;
        }

        // The index in this sorted list becomes the last number of each entry's order, so the sort
        // has to come before the loop that numbers them.
        std::sort (entries.begin(), entries.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

        auto ignores = folder.ignores;

        // Done before any entry is judged, because names such as "#old" sort ahead of ".gitignore"
        // and its rules apply to them as well.
        for (const auto& [name, entry] : entries)
            if (name == ".gitignore")
                ignores = readIgnoreFile (entry.path(), folder.relative, ignores);

        std::vector<Folder> found;

        for (size_t i = 0; i < entries.size(); ++i)
        {
            const auto& [name, entry] = entries[i];
            const auto childRelative = folder.relative + name;
            auto order = folder.order;
            // Entries that are passed over use up a number too, so orders may have gaps; only
            // their comparison matters.
            order.push_back ((std::uint32_t) i);

            // The entry's own type comes with the listing; a link's target
            // costs a stat
            std::error_code statError;
            const bool isLink = entry.is_symlink (statError);
            const auto status = isLink ? entry.status (statError) : entry.symlink_status (statError);

            if (fs::is_directory (status))
            {
                // Tests the start of the name, case included: "build-debug" and "builder" are left
                // out, "Build" is not. A folder left out is never listed, so a .gitignore inside
                // it has no effect. The folder the walk starts from does not go through this test.
                if (name[0] == '.' || name.rfind ("build", 0) == 0 || isIgnored (ignores, childRelative, true))
                    continue;

                if (isLink)
                {
                    const std::lock_guard<std::mutex> held (lock);
                    links.push_back ({ entry.path(), childRelative + "/", ignores, std::move (order) });
                }
                else
                {
                    // Not a link itself, so adding its name to the parent's resolved path keeps
                    // that path resolved with no further file system call.
                    found.push_back ({ entry.path(), folder.canonical / entry.path().filename(), childRelative + "/",
                                       ignores, std::move (order), folder.throughLink });
                }
            }
            else if (fs::is_regular_file (status))
            {
                if (! hasWantedExtension (name) || isIgnored (ignores, childRelative, false))
                    continue;

                onFile ({ entry.path(), shownPath (entry.path()), std::move (order) });
            }
            else if (isLink && ! fs::exists (status) && hasWantedExtension (name) && ! isIgnored (ignores, childRelative, false))
            {
                // Noted only where the name would have had the link read as a file; other dangling
                // links are passed over silently.
                onProblem ({ shownPath (entry.path()), "skipped: a link to nothing", true, std::move (order) });
            }
        }

        if (found.empty())
            return;

        {
            // The first folder on top, to be listed next: depth first
            const std::lock_guard<std::mutex> held (lock);
            // Pushed in reverse: a, b, c go on as c, b, a, and pop_back() then takes a. This moves
            // the elements, not the vector, so found.size() below still counts them.
            std::move (found.rbegin(), found.rend(), std::back_inserter (queue));
        }

        if (found.size() > 1)
            wake.notify_all();
        else
            wake.notify_one();
    }

    static Ignores readIgnoreFile (const fs::path& path, const std::string& relative, const Ignores& outer)
    {
        std::error_code error;

        // Checked before opening, as reading a FIFO of this name could block. A file without rules
        // adds no link to the chain, so isIgnored() has less to go through.
        if (! fs::is_regular_file (path, error))
            return outer;

        std::ifstream stream (path, std::ios::binary);
        std::stringstream text;
        text << stream.rdbuf();

        auto rules = std::make_unique<Gitignore> (text.str());

        if (rules->isEmpty())
            return outer;

        return std::make_shared<const IgnoreFile> (IgnoreFile { relative, std::move (rules), outer });
    }

    // The innermost .gitignore that has a say decides, as in git
    static bool isIgnored (const Ignores& ignores, const std::string& relative, bool isFolder)
    {
        for (auto* file = ignores.get(); file != nullptr; file = file->outer.get())
        {
            // Patterns are relative to the folder of their .gitignore: with base "src/",
            // "src/gen/a.cpp" is judged as "gen/a.cpp". The cut is valid because the chain holds
            // only files from the folders along this very path.
            const auto verdict = file->rules->verdict (std::string_view (relative).substr (file->base.size()), isFolder);

            if (verdict != Gitignore::Verdict::none)
                return verdict == Gitignore::Verdict::ignored;
        }

        return false;
    }

    bool hasWantedExtension (const std::string& name) const
    {
        const auto dot = name.rfind ('.');

        // A name whose only point is its first character, such as ".cpp", counts as having no
        // extension.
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

void collect (const fs::path& given, const Options& options, const FileFound& onFile, const ProblemFound& onProblem,
              int threads, const Order& order)
{
    std::error_code error;
    // Follows links, so a given link to a folder is walked like the folder itself.
    const auto status = fs::status (given, error);

    if (error || ! fs::exists (status))
    {
        // A missing path may come back with an error or with none, only a "not found" status; both
        // get the same message.
        const bool missing = ! error || error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
        onProblem ({ shownPath (given), missing ? "no such file or folder" : "cannot be read: " + error.message(), false, order });
        return;
    }

    if (fs::is_directory (status))
    {
        const auto canonical = fs::canonical (given, error);
        // If the path cannot be resolved, the walk still runs, with the path as given standing in
        // for the resolved one.
        Walk (options, onFile, onProblem, threads).run (given, error ? given : canonical, order);
        return;
    }

    if (! fs::is_regular_file (status))
    {
        onProblem ({ shownPath (given), "is not a file or a folder", false, order });
        return;
    }

    onFile ({ given, shownPath (given), order });
}

} // namespace SourceTree
