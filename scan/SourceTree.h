#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The files a scan reads, from the paths it was given: a file is read
// whatever its name; a folder is walked to every depth for the files whose
// extension is asked for, leaving out hidden folders, folders whose name
// starts with "build", and what the .gitignore files in the walked folders
// ignore. A folder inside the walk is read under its own name: a link to it
// is skipped with a note (it was scanned already, or is to be). A link to a
// folder outside the walk is followed, once: a second link to it (or one
// inside it) is skipped with a note. Only regular files are read: a FIFO or
// a device could block the scan or never end.
namespace SourceTree
{
    // Where a file or problem stands in the walk: the places, in name
    // order, of the folders on its way and of itself. Sorted, these are the
    // walk's order (a folder's files in its place), whatever order they came in.
    using Order = std::vector<std::uint32_t>;

    struct File
    {
        std::filesystem::path path;
        std::string shown;          // as the user gave it and the platform writes it
        Order order;
    };

    struct Problem
    {
        std::string shown;          // the path
        std::string message;
        bool stopsNothing = false;  // a note (a link skipped, say); else the path could not be read
        Order order;
    };

    struct Options
    {
        // Lower case, each with its point: ".cpp"
        std::vector<std::string> extensions;
    };

    // The C and C++ extensions a folder's files are read by
    std::vector<std::string> defaultExtensions();

    // How a path is written back to the user (backslashes on Windows)
    std::string shownPath (const std::filesystem::path& path);

    // The path for a name the user gave as text (UTF-8)
    std::filesystem::path pathFromText (const std::string& utf8);

    using FileFound = std::function<void (File&&)>;
    using ProblemFound = std::function<void (Problem&&)>;

    // Every file to read under `given`, each handed on as soon as it is
    // found. `threads` list folders side by side, and call back from any of
    // them (one at a time with one thread); each order starts with `order`.
    void collect (const std::filesystem::path& given, const Options& options,
                  const FileFound& onFile, const ProblemFound& onProblem,
                  int threads = 1, const Order& order = {});
}
