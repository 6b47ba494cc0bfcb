#include "scan/CppTokens.h"

#include <algorithm>
#include <string>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define TINTORA_TOKENS_SSE2 1
#endif

namespace CppTokens
{
namespace
{

// What each byte can be, looked up rather than worked out: the tokeniser
// asks for every byte of every file
enum CharacterClass : std::uint8_t { blank = 1, digit = 2, identifierStart = 4 };

struct ClassTable
{
    std::uint8_t classes[256] {};

    constexpr ClassTable()
    {
        for (int c = 0; c < 256; ++c)
        {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')
                classes[c] |= blank;

            if (c >= '0' && c <= '9')
                classes[c] |= digit;

            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' || c >= 0x80)
                classes[c] |= identifierStart;
        }
    }
};

constexpr ClassTable table;

bool isBlank (char c)            { return (table.classes[(unsigned char) c] & blank) != 0; }
bool isDigit (char c)            { return (table.classes[(unsigned char) c] & digit) != 0; }
bool isIdentifierStart (char c)  { return (table.classes[(unsigned char) c] & identifierStart) != 0; }
bool isIdentifierPart (char c)   { return (table.classes[(unsigned char) c] & (identifierStart | digit)) != 0; }

// The length of the backslash-newline at `p`, or 0 where there is none
size_t spliceAt (std::string_view source, size_t p)
{
    if (p >= source.size() || source[p] != '\\' || p + 1 >= source.size())
        return 0;

    if (source[p + 1] == '\n')
        return 2;

    if (source[p + 1] == '\r')
        return p + 2 < source.size() && source[p + 2] == '\n' ? 3 : 2;

    return 0;
}

size_t skipSplices (std::string_view source, size_t p)
{
    while (const auto length = spliceAt (source, p))
        p += length;

    return p;
}

// The character after the one at `p`, splices skipped; 0 past the end
char after (std::string_view source, size_t p)
{
    p = skipSplices (source, p + 1);
    return p < source.size() ? source[p] : 0;
}

bool isLineEnd (char c)  { return c == '\n' || c == '\r'; }

// Reads a run of characters that `belongs` accepts, joined across splices;
// returns the end of the last one, and where reading may go on
template <typename Belongs>
size_t readRun (std::string_view source, size_t p, bool& spliced, Belongs belongs)
{
    for (;;)
    {
        while (p < source.size() && belongs (p))
            ++p;

        const auto next = skipSplices (source, p);

        if (next == p || next >= source.size() || ! belongs (next))
            return p;

        spliced = true;
        p = next;
    }
}

// A quoted literal's body after its opening quote at `p`: up to and
// including the closing quote, or to the line's end when it has none
size_t readQuoted (std::string_view source, size_t p, char quote, Token& token)
{
    token.contentBegin = (std::uint32_t) p;

    while (p < source.size())
    {
        const auto c = source[p];

        if (c == quote)
        {
            token.contentEnd = (std::uint32_t) p;
            return p + 1;
        }

        if (c == '\\')
        {
            if (const auto length = spliceAt (source, p))
            {
                token.spliced = true;
                p += length;
                continue;
            }

            // An escape: the next character is taken whatever it is, but a
            // line's end still ends an unfinished literal
            p += (p + 1 < source.size() && ! isLineEnd (source[p + 1])) ? 2u : 1u;
            continue;
        }

        if (isLineEnd (c))
            break;

        ++p;
    }

    p = std::min (p, source.size());
    token.contentEnd = (std::uint32_t) p;
    return p;
}

// A raw string's delimiter is at most 16 characters, none of them a blank,
// a bracket or a backslash; anything else makes R"… an ordinary string.
// Returns where the literal ends, or 0 when it is not a raw string.
size_t readRawString (std::string_view source, size_t quote, Token& token)
{
    const auto open = source.find ('(', quote + 1);

    if (open == std::string_view::npos || open - quote - 1 > 16)
        return 0;

    const auto delimiter = source.substr (quote + 1, open - quote - 1);

    for (auto c : delimiter)
        if (isBlank (c) || c == ')' || c == '\\' || c == '"')
            return 0;

    std::string closing = ")";
    closing.append (delimiter);
    closing += '"';

    const auto close = source.find (closing, open + 1);
    token.raw = true;
    token.contentBegin = (std::uint32_t) (open + 1);
    token.contentEnd = (std::uint32_t) (close == std::string_view::npos ? source.size() : close);
    return close == std::string_view::npos ? source.size() : close + closing.size();
}

// Where a /* comment that opens at `p` ends, just after its */
size_t endOfBlockComment (std::string_view source, size_t p)
{
    for (auto slash = source.find ('/', p + 2); slash != std::string_view::npos; slash = source.find ('/', slash + 1))
    {
        // The * may stand before a splice: *\<newline>/
        auto q = slash;

        while (q > p + 2)
        {
            if (source[q - 1] == '\n' || source[q - 1] == '\r')
            {
                auto r = q - 1;

                if (source[r] == '\n' && r > 0 && source[r - 1] == '\r')
                    --r;

                if (r > 0 && source[r - 1] == '\\')
                {
                    q = r - 1;
                    continue;
                }
            }

            break;
        }

        if (q > p + 2 && source[q - 1] == '*')
            return slash + 1;
    }

    return source.size();
}

// Where a // comment that opens at `p` ends: at its line's end, unless a
// backslash there continues it on the next line
size_t endOfLineComment (std::string_view source, size_t p)
{
    for (;;)
    {
        const auto end = source.find_first_of ("\r\n", p);

        if (end == std::string_view::npos)
            return source.size();

        if (end > 0 && source[end - 1] == '\\')
        {
            p = end + (source[end] == '\r' && end + 1 < source.size() && source[end + 1] == '\n' ? 2 : 1);
            continue;
        }

        return end;
    }
}

// u8, u, U and L make a string or character literal of what follows; with R
// after them (or alone), a raw string
enum class Prefix { none, plain, raw };

Prefix prefixOf (const std::string& name)
{
    if (name == "u8" || name == "u" || name == "U" || name == "L")
        return Prefix::plain;

    if (name == "R" || name == "u8R" || name == "uR" || name == "UR" || name == "LR")
        return Prefix::raw;

    return Prefix::none;
}

// Reads from `p`, where a token may start: past blanks, a splice or a comment,
// or one token, which it adds to `tokens`. Returns where the next read
// starts. It reads nothing before `p`, so reading again from a token's start
// gives what reading the whole text gave from there.
size_t readNext (std::string_view source, size_t p, std::vector<Token>& tokens)
{
    const auto c = source[p];

    if (isBlank (c))
    {
        while (p < source.size() && isBlank (source[p]))
            ++p;

        return p;
    }

    if (c == '\\')
        if (const auto length = spliceAt (source, p))
            return p + length;

    if (c == '/')
    {
        const auto next = after (source, p);

        if (next == '/')
            return endOfLineComment (source, p);

        if (next == '*')
            return endOfBlockComment (source, p);
    }

    Token token { Kind::punctuation };
    token.begin = (std::uint32_t) p;
    bool spliced = false;

    if (isIdentifierStart (c))
    {
        token.kind = Kind::identifier;
        p = readRun (source, p, spliced, [source] (size_t i) { return isIdentifierPart (source[i]); });
        token.end = (std::uint32_t) p;
        token.spliced = spliced;

        const auto next = skipSplices (source, p);
        const auto quote = next < source.size() ? source[next] : 0;

        if (quote == '"' || quote == '\'')
        {
            const auto prefix = prefixOf (spelling (source, token));
            size_t end = 0;

            if (prefix == Prefix::raw && quote == '"' && (end = readRawString (source, next, token)) != 0)
            {
                token.kind = Kind::string;
                p = end;
            }
            else if (prefix != Prefix::none)
            {
                token.kind = quote == '"' ? Kind::string : Kind::character;
                p = readQuoted (source, next + 1, quote, token);
            }
        }
    }
    else if (isDigit (c) || (c == '.' && isDigit (after (source, p))))
    {
        // A preprocessing number: digits, letters, points, digit
        // separators, and signs after an exponent's letter
        token.kind = Kind::number;
        ++p;

        p = readRun (source, p, spliced, [source] (size_t i)
        {
            const auto d = source[i];

            if (isIdentifierPart (d) || d == '.')
                return true;

            if (d == '\'')
                return i + 1 < source.size() && isIdentifierPart (source[i + 1]);

            const auto before = source[i - 1];
            return (d == '+' || d == '-') && (before == 'e' || before == 'E' || before == 'p' || before == 'P');
        });

        token.spliced = spliced;
    }
    else if (c == '"' || c == '\'')
    {
        token.kind = c == '"' ? Kind::string : Kind::character;
        p = readQuoted (source, p + 1, c, token);
    }
    else
    {
        ++p;
    }

    token.end = (std::uint32_t) p;
    tokens.push_back (token);
    return skipSplices (source, p);
}

//==============================================================================
// Runs of numbers and commas, read by a loop of their own. A number here is
// plain: a digit, then digits and ASCII letters; anything that could carry a
// number on as readNext() reads one (a point, a quote, a sign, a backslash, a
// '$', a byte from 0x80) leaves that number to readNext(), so what this loop
// gives is always what readNext() gives.

bool isAsciiWordPart (char c)
{
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_';
}

// Whether readNext() might read a number on past `c`
bool mayCarryANumberOn (char c)
{
    return isIdentifierPart (c) || c == '.' || c == '\'' || c == '+' || c == '-' || c == '\\';
}

// Where the plain stretch from `p` ends: the first byte that is not a digit,
// an ASCII letter after a digit or letter, a comma or a blank. The byte
// before `p` must be a comma or a blank. Every token in the stretch is a
// number or a comma, as tokenise() reads it.
size_t endOfPlainStretch (std::string_view source, size_t p)
{
    const auto size = source.size();
    bool afterWordPart = false;

    const auto scalar = [&] (size_t end)
    {
        for (; p < end; ++p)
        {
            const auto c = source[p];

            if (c >= '0' && c <= '9')
                afterWordPart = true;
            else if (((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_')
            {
                if (! afterWordPart)
                    return false;
            }
            else if (c == ',' || c == ' ' || (c >= '\t' && c <= '\r'))
                afterWordPart = false;
            else
                return false;
        }

        return true;
    };

   #if TINTORA_TOKENS_SSE2
    // Sixteen bytes at a time: each byte's class, and its neighbour before
    // it (which the stretch's first byte has: a comma or a blank)
    const auto* bytes = reinterpret_cast<const unsigned char*> (source.data());

    const auto classes = [] (__m128i c, __m128i& digit, __m128i& letter, __m128i& separator)
    {
        const auto below = [] (__m128i x, int limit)    // x <= limit, unsigned
        {
            return _mm_cmpeq_epi8 (_mm_min_epu8 (x, _mm_set1_epi8 ((char) limit)), x);
        };

        digit = below (_mm_sub_epi8 (c, _mm_set1_epi8 ('0')), 9);
        letter = _mm_or_si128 (below (_mm_sub_epi8 (_mm_or_si128 (c, _mm_set1_epi8 (0x20)), _mm_set1_epi8 ('a')), 25),
                               _mm_cmpeq_epi8 (c, _mm_set1_epi8 ('_')));
        separator = _mm_or_si128 (_mm_or_si128 (_mm_cmpeq_epi8 (c, _mm_set1_epi8 (',')), _mm_cmpeq_epi8 (c, _mm_set1_epi8 (' '))),
                                  below (_mm_sub_epi8 (c, _mm_set1_epi8 ('\t')), '\r' - '\t'));
    };

    while (p + 16 <= size)
    {
        __m128i digit, letter, separator, digitBefore, letterBefore, separatorBefore;
        classes (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (bytes + p)), digit, letter, separator);
        classes (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (bytes + p - 1)), digitBefore, letterBefore, separatorBefore);

        // Neither digit, letter nor separator; or a letter that starts a word
        const auto other = _mm_andnot_si128 (_mm_or_si128 (_mm_or_si128 (digit, letter), separator), _mm_set1_epi8 (-1));
        const auto wordStart = _mm_andnot_si128 (_mm_or_si128 (digitBefore, letterBefore), letter);
        const auto stops = _mm_movemask_epi8 (_mm_or_si128 (other, wordStart));

        if (stops != 0)
        {
            // Read the rest of the way byte by byte, from the last byte that
            // says whether a letter may follow
            afterWordPart = isAsciiWordPart (source[p - 1]);
            scalar (size);
            return p;
        }

        p += 16;
    }

    afterWordPart = isAsciiWordPart (source[p - 1]);
   #endif

    scalar (size);
    return p;
}

// From a digit at `p`, in code: plain numbers and commas, with blanks
// between them, for as long as they last. Returns where it stopped, which is
// `p` itself when the number there is not plain. When `abridge`, the middle
// of a run longer than twice commasKeptAtEachEndOfARun commas is passed over
// (and `abridged` set).
size_t readNumbersAndCommas (std::string_view source, size_t p, std::vector<Token>& tokens, bool abridge, bool& abridged)
{
    const auto size = source.size();
    size_t commas = 0;

    for (;;)
    {
        auto q = p + 1;

        while (q < size && isAsciiWordPart (source[q]))
            ++q;

        if (q < size && mayCarryANumberOn (source[q]))
            return p;

        Token number { Kind::number };
        number.begin = (std::uint32_t) p;
        number.end = (std::uint32_t) q;
        tokens.push_back (number);
        p = q;

        while (p < size && isBlank (source[p]))
            ++p;

        if (p >= size || source[p] != ',')
            return p;

        Token comma { Kind::punctuation };
        comma.begin = (std::uint32_t) p;
        comma.end = (std::uint32_t) (p + 1);
        tokens.push_back (comma);
        ++p;

        while (p < size && isBlank (source[p]))
            ++p;

        if (abridge && ++commas == commasKeptAtEachEndOfARun)
        {
            // Back from the end of the plain stretch to the comma this many
            // before it: what lies between is numbers and commas only
            const auto end = endOfPlainStretch (source, p);
            auto resume = end;

            for (size_t seen = 0; resume > p;)
            {
                if (source[resume - 1] == ',' && ++seen > commasKeptAtEachEndOfARun)
                    break;

                --resume;
            }

            if (resume > p)
            {
                abridged = true;
                p = resume;

                while (p < size && isBlank (source[p]))
                    ++p;
            }
        }

        if (p >= size || ! isDigit (source[p]))
            return p;
    }
}

template <bool oneByOne, bool abridge>
bool read (std::string_view source, std::vector<Token>& tokens)
{
    tokens.clear();
    source = source.substr (0, std::min (source.size(), maxSize));
    tokens.reserve (source.size() / (abridge ? 16 : 4));
    bool abridged = false;

    for (auto p = skipSplices (source, 0); p < source.size();)
    {
        if constexpr (! oneByOne)
        {
            if (isDigit (source[p]))
            {
                if (const auto next = readNumbersAndCommas (source, p, tokens, abridge, abridged); next != p)
                {
                    p = next;
                    continue;
                }
            }
        }

        p = readNext (source, p, tokens);
    }

    return abridged;
}

} // namespace

//==============================================================================
void tokenise (std::string_view source, std::vector<Token>& tokens)
{
    read<false, false> (source, tokens);
}

void tokeniseOneByOne (std::string_view source, std::vector<Token>& tokens)
{
    read<true, false> (source, tokens);
}

bool tokeniseAbridged (std::string_view source, std::vector<Token>& tokens)
{
    return read<false, true> (source, tokens);
}

Edit combine (Edit first, Edit then)
{
    return { std::min (first.unchangedPrefix, then.unchangedPrefix),
             std::min (first.unchangedSuffix, then.unchangedSuffix),
             first.sizeBefore };
}

void retokenise (std::string_view source, std::vector<Token>& tokens, Edit edit)
{
    const auto size = source.size();

    if (size > maxSize || edit.sizeBefore > maxSize
        || edit.unchangedPrefix + edit.unchangedSuffix > std::min (size, edit.sizeBefore))
        return tokenise (source, tokens);

    // A read looks at most a splice (three bytes) past where the next one
    // starts, so a token that starts well inside the unchanged beginning was
    // reached exactly as before; one more is taken back to be sure
    auto restart = (size_t) (std::lower_bound (tokens.begin(), tokens.end(), edit.unchangedPrefix,
                                               [] (const Token& t, size_t prefix) { return t.begin + 3 < prefix; })
                             - tokens.begin());
    restart = restart > 1 ? restart - 2 : 0;
    const auto delta = (std::int64_t) size - (std::int64_t) edit.sizeBefore;
    const auto unchangedFrom = size - edit.unchangedSuffix;

    std::vector<Token> middle;
    auto old = restart;     // the first old token not yet known to be passed
    size_t p = restart > 0 ? (size_t) tokens[restart].begin : skipSplices (source, 0);

    while (p < size)
    {
        // Where a read starts in the unchanged end at the place an old token
        // started, the rest is the old tokens, moved
        if (p >= unchangedFrom)
        {
            const auto before = (std::uint32_t) ((std::int64_t) p - delta);

            while (old < tokens.size() && tokens[old].begin < before)
                ++old;

            if (old < tokens.size() && tokens[old].begin == before)
                break;
        }

        p = readNext (source, p, middle);
    }

    if (p >= size)
        old = tokens.size();

    // tokens = tokens[0, restart) + middle + tokens[old, end) moved by delta
    const auto tail = tokens.size() - old;
    const auto keptEnd = restart + middle.size();

    if (keptEnd < old)
        tokens.erase (tokens.begin() + (std::ptrdiff_t) keptEnd, tokens.begin() + (std::ptrdiff_t) old);
    else if (keptEnd > old)
        tokens.insert (tokens.begin() + (std::ptrdiff_t) old, keptEnd - old, Token {});

    std::copy (middle.begin(), middle.end(), tokens.begin() + (std::ptrdiff_t) restart);

    if (delta != 0)
    {
        for (auto i = keptEnd; i < keptEnd + tail; ++i)
        {
            auto& t = tokens[i];
            t.begin = (std::uint32_t) (t.begin + delta);
            t.end = (std::uint32_t) (t.end + delta);

            if (t.kind == Kind::string || t.kind == Kind::character)
            {
                t.contentBegin = (std::uint32_t) (t.contentBegin + delta);
                t.contentEnd = (std::uint32_t) (t.contentEnd + delta);
            }
        }
    }
}

std::string spelling (std::string_view source, const Token& token)
{
    const auto text = source.substr (token.begin, token.end - token.begin);

    if (! token.spliced || token.raw)
        return std::string (text);

    std::string result;
    result.reserve (text.size());

    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r'))
        {
            i += (text[i + 1] == '\r' && i + 2 < text.size() && text[i + 2] == '\n') ? 2u : 1u;
            continue;
        }

        result += text[i];
    }

    return result;
}

} // namespace CppTokens
