#pragma once

#include <string>
#include <string_view>

// Bytes from outside checked as UTF-8 before they go into JSON: the
// well-formed sequences of Unicode's table 3-7 only (no overlong forms, no
// surrogates, nothing past U+10FFFF).
namespace Utf8
{
    // The length of the well-formed sequence at the start of `bytes`, or 0
    // where its first byte starts none
    size_t sequenceLength (std::string_view bytes);

    bool isValid (std::string_view bytes);

    // The bytes with each one that starts no well-formed sequence read as
    // U+FFFD, and every well-formed character kept
    std::string mended (std::string_view bytes);
}
