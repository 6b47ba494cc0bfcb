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
// ignore. Links to folders are followed, but a folder reached a second time
// (a link loop) is not walked again. Only regular files are read: a FIFO or
// a device could block the scan or never end.
namespace SourceTree
{
    struct File
    {
        std::filesystem::path path;
        std::string shown;          // as the user gave it and the platform writes it
    };

    struct Problem
    {
        std::string shown;          // the path
        std::string message;
        bool stopsNothing = false;  // a note (a link loop, say); else the path could not be read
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

    // Every file to read under `given`, in name order within each folder,
    // each handed on as soon as it is found
    void collect (const std::filesystem::path& given, const Options& options,
                  const FileFound& onFile, const ProblemFound& onProblem);
}
