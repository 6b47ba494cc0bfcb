#pragma once

#include <filesystem>
#include <optional>
#include <string>

// file: URIs and the paths they name, written as VS Code writes them (every
// byte but letters, digits, "-._~" and "/" percent-encoded; on Windows the
// drive letter in lower case and its colon as %3A), so that the findings of
// files the editor never opened carry the URIs it would give them.
namespace FileUris
{
    std::string fromPath (const std::filesystem::path& path);

    // The path of a file: URI (any host but localhost refused), or nothing
    std::optional<std::filesystem::path> toPath (const std::string& uri);

    // The same document whichever way its URI was escaped: the path, as text
    std::string key (const std::string& uri);
}
