/*
 * Reads one file whole into a buffer that the caller keeps between files, and returns how many of
 * its bytes count, with an error or a note when there is something to say. Off Windows, a
 * descriptor that opens settles the outcome; a failed open, like every read on Windows, goes to
 * the stream below. Both ways check the size against SourceScan::maxFileBytes before the buffer
 * grows.
 */
#include "scan/SourceFile.h"

#include "scan/SourceScan.h"

#include <fstream>
#include <system_error>

#if ! defined (_WIN32)
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace SourceFile
{

Reading read (const std::filesystem::path& path, std::string& bytes)
{
   #if ! defined (_WIN32)
    // The descriptor's own calls: a stream costs a buffer, a locale and
    // two seeks a file, and a scan opens thousands
    const auto descriptor = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);

    if (descriptor >= 0)
    {
        Reading reading;
        struct stat info {};

        if (::fstat (descriptor, &info) != 0)
        {
            reading.error = "cannot be read: " + std::error_code (errno, std::generic_category()).message();
        }
        else if ((std::uintmax_t) info.st_size > SourceScan::maxFileBytes)
        {
            reading.note = "skipped: larger than 16 MiB";
        }
        else
        {
            const auto size = (size_t) info.st_size;

            // Grown without copying what the last file left in it
            if (bytes.size() < size)
            {
                bytes.clear();
                bytes.resize (size);
            }

            // One read() may give less than asked, so each goes on where the last stopped: 300 of
            // 1000 bytes, then up to 700 more from offset 300. A file cut short since fstat()
            // gives 0, which ends the loop with the smaller size and no error.
            while (reading.size < size)
            {
                const auto got = ::read (descriptor, bytes.data() + reading.size, size - reading.size);

                if (got < 0 && errno == EINTR)
                    continue;

                if (got < 0)
                    reading.error = "cannot be read";

                if (got <= 0)
                    break;

                reading.size += (size_t) got;
            }
        }

        ::close (descriptor);
        return reading;
    }
   #endif

    Reading reading;
    std::ifstream stream (path, std::ios::binary | std::ios::ate);

    if (! stream)
    {
        // The stream gives no reason, so status() is asked for one; where that succeeds, the
        // message stays bare.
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
