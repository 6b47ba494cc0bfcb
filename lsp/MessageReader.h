#pragma once

#include <cstddef>
#include <streambuf>
#include <string>

// Reads the Language Server Protocol's framed messages from a stream: a
// header block ("Content-Length: 52\r\n", any other headers, a blank line),
// then that many bytes of JSON. Nothing from outside is trusted: a header
// line too long, a header block without a usable Content-Length, and a
// message larger than maxMessageBytes are each reported and stepped over
// (the too large one read and dropped a piece at a time, never held), and
// reading goes on with the next header block.
class MessageReader
{
public:
    static constexpr size_t maxMessageBytes = 64 * 1024 * 1024;
    static constexpr size_t maxHeaderLineBytes = 4096;

    explicit MessageReader (std::streambuf& input) : in (input) {}

    struct Result
    {
        enum class Kind { message, problem, end };

        Kind kind = Kind::end;
        std::string text;       // the message's JSON, or what was wrong
    };

    // Blocks until a whole message has come, something was wrong with one,
    // or the input ended
    Result next();

private:
    std::streambuf& in;
};
