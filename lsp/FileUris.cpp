/*
 * Converts between paths and file: URIs. Going out, a path's UTF-8 bytes are percent-encoded
 * behind a scheme with an empty host. Coming back, the scheme, the host and any query or fragment
 * are taken off, the escapes decoded and the path normalised without asking the disk. The key is
 * made on the way back, so that two spellings of one URI compare equal as text.
 */
#include "lsp/FileUris.h"

#include "scan/PercentEncoding.h"

namespace FileUris
{
namespace
{

bool isUnreserved (unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || c == '-' || c == '.' || c == '_' || c == '~';
}

// Gives 0 to 15, or -1 for what is no hex digit, which is how toPath notices a broken escape.
int hexValue (char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

[[maybe_unused]] bool isDriveLetter (char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

std::string fromPath (const std::filesystem::path& path)
{
    auto text = path.generic_u8string();
    std::string bytes (text.begin(), text.end());

   #if defined (_WIN32)
    // C:/x is /c%3A/x; a UNC path //server/share/x keeps its host
    if (bytes.size() >= 2 && isDriveLetter (bytes[0]) && bytes[1] == ':')
        bytes = "/" + std::string (1, (char) std::tolower ((unsigned char) bytes[0])) + bytes.substr (1);
   #endif

    std::string uri = "file://";
    appendPercentEncoded (uri, bytes, [] (unsigned char c, size_t) { return isUnreserved (c) || c == '/'; });
    return uri;
}

std::optional<std::filesystem::path> toPath (const std::string& uri)
{
    static const std::string scheme = "file://";

    if (uri.size() < scheme.size() || uri.compare (0, scheme.size(), scheme) != 0)
        return std::nullopt;

    auto rest = uri.substr (scheme.size());
    const auto slash = rest.find ('/');

    if (slash == std::string::npos)
        return std::nullopt;

    const auto host = rest.substr (0, slash);
    rest = rest.substr (slash);

    // A query or a fragment is not part of a file's name
    rest = rest.substr (0, rest.find_first_of ("?#"));

    std::string decoded;

    for (size_t i = 0; i < rest.size(); ++i)
    {
        if (rest[i] == '%')
        {
            // Two digits must follow: in "/%4" the sign is at 1, and 1 + 2 reaches the size of 3,
            // so the URI is refused.
            if (i + 2 >= rest.size())
                return std::nullopt;

            const auto high = hexValue (rest[i + 1]), low = hexValue (rest[i + 2]);

            if (high < 0 || low < 0)
                return std::nullopt;

            // %3A gives 3 * 16 + 10 = 58, a colon.
            decoded += (char) (high * 16 + low);
            i += 2;
        }
        else
        {
            decoded += rest[i];
        }
    }

    // A NUL would end the name early
    if (decoded.find ('\0') != std::string::npos)
        return std::nullopt;

   #if defined (_WIN32)
    if (decoded.size() >= 3 && decoded[0] == '/' && isDriveLetter (decoded[1]) && decoded[2] == ':')
        decoded = decoded.substr (1);

    if (! host.empty() && host != "localhost")
        decoded = "//" + host + decoded;
   #else
    if (! host.empty() && host != "localhost")
        return std::nullopt;
   #endif

    return std::filesystem::u8path (decoded).lexically_normal();
}

std::string key (const std::string& uri)
{
    if (const auto path = toPath (uri))
    {
        auto text = path->generic_u8string();
        std::string result (text.begin(), text.end());

       #if defined (_WIN32)
        // Windows' names are the same in any case
        for (auto& c : result)
            c = (char) std::tolower ((unsigned char) c);
       #endif

        return result;
    }

    // A URI that names no file path is its own key.
    return uri;
}

} // namespace FileUris
