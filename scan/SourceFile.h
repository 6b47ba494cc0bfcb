#pragma once

#include <filesystem>
#include <string>

// A source file's bytes as a scan reads them: at most SourceScan's limit,
// and a file that cannot be read said so, never a stall or a throw.
namespace SourceFile
{
    // What was read, or why not; nothing and no message for a file that is
    // skipped with a note (too large)
    struct Reading
    {
        size_t size = 0;
        std::string error;
        std::string note;
    };

    // Reads into `bytes` (which a caller keeps from file to file, so only
    // its first `size` bytes are the file's)
    Reading read (const std::filesystem::path& path, std::string& bytes);
}
