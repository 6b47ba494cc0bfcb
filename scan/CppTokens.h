#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// C and C++ source cut into tokens, enough to tell code from what only looks
// like code: comments are dropped, and string, character and raw-string
// literals are single tokens, so that nothing inside them is read as code.
// Lines joined by a backslash at their end are joined here too (except inside
// raw strings, as the language has it), and digit separators belong to their
// number.
//
// It works on bytes and never fails: text that is not C++ (or not UTF-8)
// still gives tokens, and an unfinished literal or comment ends at the end of
// its line or of the text. Bytes from 0x80 up count as parts of identifiers.
namespace CppTokens
{
    enum class Kind : std::uint8_t
    {
        identifier,
        number,         // a preprocessing number: 0xff'1e'90'ff, 1.5e-3f, 255u
        string,         // "…", u8"…", L"…", R"x(…)x" and their kin
        character,      // 'a', u8'a', L'ab'
        punctuation     // one character: ( ) { } , ; : . + - and the rest
    };

    struct Token
    {
        Kind kind;
        bool raw = false;           // a raw string: its content has no escapes
        bool spliced = false;       // a backslash-newline runs through it
        std::uint32_t begin = 0;    // byte offsets into the source, [begin, end)
        std::uint32_t end = 0;

        // A string's or character's content, between its quotes (or up to
        // where it ended unfinished)
        std::uint32_t contentBegin = 0;
        std::uint32_t contentEnd = 0;
    };

    // The longest source the offsets can hold
    constexpr std::size_t maxSize = 0x7fffffff;

    // Cuts `source` (at most maxSize bytes; anything beyond is ignored) into
    // `tokens`, which is cleared first and may be reused from file to file
    void tokenise (std::string_view source, std::vector<Token>& tokens);

    // How a text differs from the one before it: all but its first
    // `unchangedPrefix` and last `unchangedSuffix` bytes may differ, and the
    // text before was `sizeBefore` bytes long
    struct Edit
    {
        std::size_t unchangedPrefix = 0, unchangedSuffix = 0, sizeBefore = 0;
    };

    // One edit and then another, as one
    Edit combine (Edit first, Edit then);

    // The same as tokenise(), from the tokens of the text before `edit`
    // (which `tokens` must hold): only what the edit can have changed is
    // read again, from a little before it until the tokens after it are
    // those of the text before, moved
    void retokenise (std::string_view source, std::vector<Token>& tokens, Edit edit);

    // A token's text with any backslash-newlines taken out; for a token
    // without one, the source's own bytes
    std::string spelling (std::string_view source, const Token& token);

    inline std::string_view text (std::string_view source, const Token& token)
    {
        return source.substr (token.begin, token.end - token.begin);
    }
}
