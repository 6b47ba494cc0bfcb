#include "json/JsonWriter.h"

#include "json/Utf8.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <ostream>

namespace
{

// RapidJSON's output stream, which gives the text its layout on the way.
// RapidJSON puts the JSON's own punctuation through Put and what a value
// holds through PutUnsafe: the punctuation gets a blank after each ',' and
// ':' (spaced out) and "\r\n" for its line ends (indented); a value's text
// is kept as it is, except that the strings RapidJSON escapes are mended
// after it (lower-case hex in \u escapes, DEL escaped).
// The text is kept in a buffer with room to spare: RapidJSON reserves room
// before each run of PutUnsafe, which then writes without a check.
class LaidOut
{
public:
    using Ch = char;

    explicit LaidOut (bool spaced) : spacedOut (spaced) {}

    void reserve (size_t count)
    {
        if (buffer.size() - used < count)
            buffer.resize (std::max (2 * buffer.size(), used + count + 256));
    }

    void Put (char c)
    {
        reserve (3);

        if (c == '\n')
            buffer[used++] = '\r';

        buffer[used++] = c;

        if (spacedOut && (c == ',' || c == ':'))
            buffer[used++] = ' ';
    }

    void putUnsafe (char c)     { buffer[used++] = c; }
    void Flush()                {}

    // A string that needs no escape, put as it is between its quotes
    void appendQuoted (std::string_view plain)
    {
        reserve (plain.size() + 2);
        buffer[used] = '"';
        std::memcpy (&buffer[used + 1], plain.data(), plain.size());
        buffer[used + 1 + plain.size()] = '"';
        used += plain.size() + 2;
    }

    size_t size() const         { return used; }

    // The escapes of the string RapidJSON wrote from `start` on, as the
    // answers have always had them
    void mendEscapes (size_t start)
    {
        for (auto i = start; i < used; ++i)
        {
            if (buffer[i] == '\\')
            {
                if (buffer[++i] == 'u')
                    for (auto k = i + 1; k < i + 5; ++k)
                        buffer[k] = (buffer[k] >= 'A' && buffer[k] <= 'F') ? (char) (buffer[k] - 'A' + 'a') : buffer[k];
            }
            else if (buffer[i] == '\x7f')
            {
                buffer.replace (i, 1, "\\u007f");
                used += 5;
                i += 5;
            }
        }
    }

    // JSON text made elsewhere, laid out on the way as RapidJSON's is
    void putLaidOut (std::string_view json)
    {
        for (auto c : json)
        {
            if (inString)
                putInString (c);
            else
            {
                inString = c == '"';
                Put (c);
            }
        }
    }

    // What is written, the spare room given back
    const std::string& text()
    {
        buffer.resize (used);
        return buffer;
    }

    void writeTo (std::ostream& out)
    {
        out.write (buffer.data(), (std::streamsize) used);
        used = 0;
    }

    // Empty, keeping the room, for the next value
    void clear()
    {
        used = 0;
        inString = escaped = false;
        hexLeft = 0;
    }

private:
    bool spacedOut;
    std::string buffer;     // the text is its first `used` bytes
    size_t used = 0;
    bool inString = false, escaped = false;
    int hexLeft = 0;

    void putInString (char c)
    {
        reserve (6);

        if (hexLeft > 0)
        {
            --hexLeft;
            buffer[used++] = (c >= 'A' && c <= 'F') ? (char) (c - 'A' + 'a') : c;
        }
        else if (escaped)
        {
            escaped = false;
            hexLeft = c == 'u' ? 4 : 0;
            buffer[used++] = c;
        }
        else if (c == '\\')
        {
            escaped = true;
            buffer[used++] = c;
        }
        else if (c == '\x7f')
        {
            std::memcpy (&buffer[used], "\\u007f", 6);
            used += 6;
        }
        else
        {
            if (c == '"')
                inString = false;

            buffer[used++] = c;
        }
    }
};

// RapidJSON's transcoder finds these by the stream's own namespace
inline void PutUnsafe (LaidOut& out, char c)       { out.putUnsafe (c); }
inline void PutReserve (LaidOut& out, size_t count) { out.reserve (count); }

using OneLine = rapidjson::Writer<LaidOut, rapidjson::UTF8<>, rapidjson::ASCII<>>;
using Indented = rapidjson::PrettyWriter<LaidOut, rapidjson::UTF8<>, rapidjson::ASCII<>>;

} // namespace

//==============================================================================
class JsonWriter::Impl
{
public:
    explicit Impl (Layout layoutToUse)
        : layout (layoutToUse), out (layout == Layout::oneLine)
    {
        reset();
    }

    template <typename Call>
    void write (Call&& call)
    {
        if (layout != Layout::indented)
            call (*oneLine);
        else
            call (*indented);
    }

    void reset()
    {
        out.clear();

        if (oneLine != nullptr)
            oneLine->Reset (out);
        else if (indented != nullptr)
            indented->Reset (out);
        else if (layout != Layout::indented)
            oneLine = std::make_unique<OneLine> (out);
        else
        {
            indented = std::make_unique<Indented> (out);
            indented->SetIndent (' ', 2);
        }
    }

    Layout layout;
    LaidOut out;
    std::unique_ptr<OneLine> oneLine;
    std::unique_ptr<Indented> indented;
};

JsonWriter::JsonWriter (Layout layout) : impl (std::make_unique<Impl> (layout)) {}
JsonWriter::~JsonWriter() = default;

JsonWriter& JsonWriter::startObject()    { impl->write ([] (auto& w) { w.StartObject(); }); return *this; }
JsonWriter& JsonWriter::endObject()      { impl->write ([] (auto& w) { w.EndObject(); }); return *this; }
JsonWriter& JsonWriter::startArray()     { impl->write ([] (auto& w) { w.StartArray(); }); return *this; }
JsonWriter& JsonWriter::endArray()       { impl->write ([] (auto& w) { w.EndArray(); }); return *this; }
JsonWriter& JsonWriter::boolean (bool v) { impl->write ([v] (auto& w) { w.Bool (v); }); return *this; }
JsonWriter& JsonWriter::null()           { impl->write ([] (auto& w) { w.Null(); }); return *this; }

JsonWriter& JsonWriter::integer (std::int64_t value)
{
    impl->write ([value] (auto& w) { w.Int64 (value); });
    return *this;
}

namespace
{

// Whether the bytes of a word hold one that plain text has not: each test
// sets a byte's top bit where it is below 0x20, 0x7f or above, the quote or
// the backslash
template <typename Word>
bool notPlain (const char* bytes)
{
    constexpr auto ones = (Word) ~(Word) 0 / 0xff, tops = (Word) (ones * 0x80);
    const auto hasZero = [] (Word v) { return (Word) ((v - ones) & ~v); };

    Word x;
    std::memcpy (&x, bytes, sizeof (x));
    return ((((x - ones * 0x20) & ~x) | x | (x + ones) | hasZero (x ^ (Word) (ones * '"')) | hasZero (x ^ (Word) (ones * '\\'))) & tops) != 0;
}

// Printable ASCII but the quote and the backslash: most of what is written.
// A word at a time, the last word overlapping the one before it
bool isPlain (std::string_view text)
{
    const auto* bytes = text.data();
    const auto size = text.size();

    if (size < 4)
    {
        for (auto c : text)
            if ((unsigned char) c < 0x20 || (unsigned char) c > 0x7e || c == '"' || c == '\\')
                return false;

        return true;
    }

    if (size < 8)
        return ! notPlain<std::uint32_t> (bytes) && ! notPlain<std::uint32_t> (bytes + size - 4);

    for (size_t i = 0; i + 8 < size; i += 8)
        if (notPlain<std::uint64_t> (bytes + i))
            return false;

    return ! notPlain<std::uint64_t> (bytes + size - 8);
}

// Text that needs escaping, written by RapidJSON. It stops at bytes that are
// not UTF-8 (and leaves the text broken): such text goes in mended.
template <typename Writer>
void writeEscaped (Writer& writer, LaidOut& out, std::string_view text, bool isKey)
{
    if (! Utf8::isValid (text))
    {
        const auto mended = Utf8::mended (text);
        return writeEscaped (writer, out, mended, isKey);
    }

    const auto start = out.size();

    if (isKey)
        writer.Key (text.data(), (rapidjson::SizeType) text.size());
    else
        writer.String (text.data(), (rapidjson::SizeType) text.size());

    out.mendEscapes (start);
}

// Plain text goes out whole rather than a character at a time through
// RapidJSON, which still writes what comes before it (a comma, a line's
// indent) and counts it as the key or value it is
template <typename Writer>
void writeText (Writer& writer, LaidOut& out, std::string_view text, bool isKey)
{
    if (! isPlain (text))
        return writeEscaped (writer, out, text, isKey);

    writer.RawValue ("", 0, rapidjson::kStringType);
    out.appendQuoted (text);
}

} // namespace

JsonWriter& JsonWriter::key (std::string_view name)
{
    impl->write ([this, name] (auto& w) { writeText (w, impl->out, name, true); });
    return *this;
}

JsonWriter& JsonWriter::string (std::string_view text)
{
    impl->write ([this, text] (auto& w) { writeText (w, impl->out, text, false); });
    return *this;
}

namespace
{

// `value` to `decimals` places (1 to 17) into `digits`, rounded from its
// exact binary value as std::to_chars rounds; the end of the text.
// std::to_chars costs a few hundred instructions; most values are done
// without it: where value × 10^decimals lies clear of a half, the nearest
// whole number to it is the answer's digits.
char* toFixed (char* digits, char* last, double value, int decimals)
{
    static constexpr double powers[] { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9,
                                       1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17 };
    const auto scaled = std::abs (value) * powers[decimals];

    if (scaled < 1e15)
    {
        const auto whole = std::floor (scaled);
        const auto fraction = scaled - whole;

        // The product is off by at most half a unit in its last place
        if (std::abs (fraction - 0.5) > scaled * 0x1p-52)
        {
            auto n = (std::uint64_t) whole + (fraction > 0.5 ? 1u : 0u);
            char reversed[24];
            int count = 0;

            for (int i = 0; i < decimals; ++i, n /= 10)
                reversed[count++] = (char) ('0' + n % 10);

            reversed[count++] = '.';

            do
            {
                reversed[count++] = (char) ('0' + n % 10);
                n /= 10;
            }
            while (n > 0);

            auto* p = digits;

            if (std::signbit (value))
                *p++ = '-';

            while (count > 0)
                *p++ = reversed[--count];

            return p;
        }
    }

    return std::to_chars (digits, last, value, std::chars_format::fixed, decimals).ptr;
}

} // namespace

JsonWriter& JsonWriter::number (double value, int decimals)
{
    if (! std::isfinite (value))
        return null();

    // Rounded to whole numbers (or tens) first; it is still written "21.0"
    if (decimals < 1)
        value = std::round (value * std::pow (10.0, decimals)) / std::pow (10.0, decimals);

    char digits[400];
    const char* end = toFixed (digits, digits + sizeof (digits), value, std::clamp (decimals, 1, 17));

    // Trailing zeros dropped, one kept after the point (21 is 21.0)
    while (end[-1] == '0' && end[-2] != '.')
        --end;

    // -0.0 reads oddly
    const auto* start = digits;

    if (*start == '-' && std::all_of (start + 1, end, [] (char c) { return c == '0' || c == '.'; }))
        ++start;

    impl->write ([start, end] (auto& w) { w.RawValue (start, (size_t) (end - start), rapidjson::kNumberType); });
    return *this;
}

JsonWriter& JsonWriter::raw (std::string_view json)
{
    // RapidJSON puts what comes before it; the text is laid out as it goes in
    impl->write ([json] (auto& w) { w.RawValue ("", 0, rapidjson::kObjectType); });
    impl->out.putLaidOut (json);
    return *this;
}

const std::string& JsonWriter::text() const
{
    return impl->out.text();
}

void JsonWriter::writeTo (std::ostream& out)
{
    impl->out.writeTo (out);
}

void JsonWriter::clear()
{
    impl->reset();
}
