/*
 * Splits a byte stream into messages, each a block of header lines, a blank line and a body of
 * Content-Length bytes. A call to next() takes one block and returns a message, a problem or the
 * end. A bad header line is only noted until the blank line, so the whole block gives one problem,
 * the last one noted.
 */
#include "lsp/MessageReader.h"

#include "colour/SafeText.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace
{

// The casts matter: std::tolower is undefined for a negative char, which a byte above 127 can be.
bool startsWithIgnoringCase (const std::string& text, const char* prefix)
{
    for (size_t i = 0; prefix[i] != 0; ++i)
        if (i >= text.size() || std::tolower ((unsigned char) text[i]) != std::tolower ((unsigned char) prefix[i]))
            return false;

    return true;
}

} // namespace

MessageReader::Result MessageReader::next()
{
    std::string line, problem;
    bool haveLength = false, headerSeen = false;
    size_t length = 0;

    for (;;)
    {
        bool tooLong = false;

        if (! SafeText::readLine (in, line, maxHeaderLineBytes, tooLong))
            return { Result::Kind::end, {} };

        if (tooLong)
        {
            problem = "a header line longer than 4096 bytes";
            headerSeen = true;
            continue;
        }

        if (line.empty())
        {
            // Blank lines before any header are noise, not a message
            if (! headerSeen)
                continue;

            if (! problem.empty() || ! haveLength)
                return { Result::Kind::problem, problem.empty() ? "a message without a Content-Length header" : problem };

            break;
        }

        headerSeen = true;

        if (startsWithIgnoringCase (line, "Content-Length:"))
        {
            auto value = line.substr (15);
            // A value of blanks alone ends up empty here; the next erase then starts at npos + 1,
            // which is 0, and does no harm.
            value.erase (0, value.find_first_not_of (" \t"));
            value.erase (value.find_last_not_of (" \t") + 1);

            // At most 12 digits, so that std::stoull below can neither throw nor overflow; a sign
            // is refused too.
            const bool digits = ! value.empty() && value.size() <= 12
                             && std::all_of (value.begin(), value.end(), [] (char c) { return c >= '0' && c <= '9'; });

            if (! digits)
            {
                problem = "a Content-Length that is not a number: '" + value.substr (0, 40) + "'";
                continue;
            }

            length = (size_t) std::stoull (value);
            haveLength = true;
        }
        else if (line.find (':') == std::string::npos)
        {
            problem = "a header line that is not 'Name: value'";
        }
    }

    if (length > maxMessageBytes)
    {
        // Read past it in pieces, so that the next message is found
        std::vector<char> scrap (65536);

        // A length of 70000000 takes 1068 full pieces and a last one of 7552 bytes.
        for (auto left = length; left > 0;)
        {
            const auto piece = (std::streamsize) std::min (left, scrap.size());
            const auto got = in.sgetn (scrap.data(), piece);

            if (got <= 0)
                break;

            left -= (size_t) got;
        }

        return { Result::Kind::problem, "a message of " + std::to_string (length) + " bytes, more than the 64 MiB allowed" };
    }

    Result result { Result::Kind::message, std::string (length, '\0') };
    // A length of 0 is a valid, empty message. A short count means that the input has ended.
    const auto got = length > 0 ? in.sgetn (result.text.data(), (std::streamsize) length) : 0;

    if ((size_t) got < length)
        return { Result::Kind::problem, "the input ended inside a message" };

    return result;
}
