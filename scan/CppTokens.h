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
    // `tokens`, which is cleared first and may be reused from file to file.
    // A run of plain numbers and commas (a byte array's initialiser) is read
    // by a loop of its own, many times faster than token by token.
    void tokenise (std::string_view source, std::vector<Token>& tokens);

    // The same tokens, each read on its own as retokenise() reads them: what
    // tokenise()'s fast loop is held to by the tests and the fuzzer
    void tokeniseOneByOne (std::string_view source, std::vector<Token>& tokens);

    // Generated data (JUCE's BinaryData.cpp, `xxd -i`) is mostly long runs of
    // numbers and commas: { 137,80,78,71,… } or { 0x3c, 0x73, … }. Of such a
    // run with more than twice this many commas, tokeniseAbridged() keeps
    // the tokens up to its first this-many commas and from its last this-many
    // on, and passes over the middle at memory speed, reading only that it
    // is plain: digits and letters that follow digits, commas and blanks.
    // What is kept leaves a reader that looks a few hundred tokens around a
    // word (ColourLiterals looks at most 256 past a bracket) the same text.
    constexpr size_t commasKeptAtEachEndOfARun = 512;

    // tokenise()'s tokens, but for the middles of long runs of numbers and
    // commas, which are left out; true if any were. Tokens left out are only
    // ever numbers and commas, and what is kept is in order, each token as
    // tokenise() gives it.
    bool tokeniseAbridged (std::string_view source, std::vector<Token>& tokens);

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
