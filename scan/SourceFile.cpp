#include "scan/SourceFile.h"

#include "scan/SourceScan.h"

#include <fstream>
#include <system_error>

namespace SourceFile
{

Reading read (const std::filesystem::path& path, std::string& bytes)
{
    Reading reading;
    std::ifstream stream (path, std::ios::binary | std::ios::ate);

    if (! stream)
    {
        std::error_code error;
        [[maybe_unused]] const auto status = std::filesystem::status (path, error);
        reading.error = "cannot be read" + (error ? ": " + error.message() : std::string());
        return reading;
    }

    const auto size = (std::uintmax_t) stream.tellg();

    if (size > SourceScan::maxFileBytes)
    {
        reading.note = "skipped: larger than 16 MiB";
        return reading;
    }

    stream.seekg (0);

    if (bytes.size() < size)
        bytes.resize ((size_t) size);

    stream.read (bytes.data(), (std::streamsize) size);
    reading.size = (size_t) stream.gcount();

    if (stream.bad())
        reading.error = "cannot be read";

    return reading;
}

} // namespace SourceFile
