#include "json/JsonWriter.h"

#include "json/Utf8.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <ostream>

namespace
{

// RapidJSON's output stream, which gives the text its layout on the way:
// a blank after each ',' and ':' outside strings (spaced out), "\r\n" for
// its line ends (indented), lower-case hex in \u escapes and DEL escaped
class LaidOut
{
public:
    using Ch = char;

    explicit LaidOut (bool spaced) : spacedOut (spaced) {}

    void Put (char c)
    {
        if (inString)
        {
            putInString (c);
            return;
        }

        if (c == '"')
            inString = true;

        if (c == '\n')
        {
            text += "\r\n";
            return;
        }

        text += c;

        if (spacedOut && (c == ',' || c == ':'))
            text += ' ';
    }

    void Flush() {}

    std::string text;

private:
    bool spacedOut;
    bool inString = false, escaped = false;
    int hexLeft = 0;

    void putInString (char c)
    {
        if (hexLeft > 0)
        {
            --hexLeft;
            text += (c >= 'A' && c <= 'F') ? (char) (c - 'A' + 'a') : c;
        }
        else if (escaped)
        {
            escaped = false;
            hexLeft = c == 'u' ? 4 : 0;
            text += c;
        }
        else if (c == '\\')
        {
            escaped = true;
            text += c;
        }
        else if (c == '\x7f')
        {
            text += "\\u007f";
        }
        else
        {
            if (c == '"')
                inString = false;

            text += c;
        }
    }
};

// RapidJSON's transcoder finds these by the stream's own namespace
inline void PutUnsafe (LaidOut& out, char c)       { out.Put (c); }
inline void PutReserve (LaidOut&, size_t)           {}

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
        out = LaidOut (layout == Layout::oneLine);

        if (layout != Layout::indented)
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

// RapidJSON stops at bytes that are not UTF-8 (and leaves the text broken):
// such text goes in mended
template <typename Writer>
void writeText (Writer& writer, std::string_view text, bool isKey)
{
    if (! Utf8::isValid (text))
    {
        const auto mended = Utf8::mended (text);
        return writeText (writer, mended, isKey);
    }

    if (isKey)
        writer.Key (text.data(), (rapidjson::SizeType) text.size());
    else
        writer.String (text.data(), (rapidjson::SizeType) text.size());
}

} // namespace

JsonWriter& JsonWriter::key (std::string_view name)
{
    impl->write ([name] (auto& w) { writeText (w, name, true); });
    return *this;
}

JsonWriter& JsonWriter::string (std::string_view text)
{
    impl->write ([text] (auto& w) { writeText (w, text, false); });
    return *this;
}

JsonWriter& JsonWriter::number (double value, int decimals)
{
    if (! std::isfinite (value))
        return null();

    const auto scale = std::pow (10.0, decimals);
    auto rounded = std::round (value * scale) / scale;

    // Rounding can go past what a double holds, and -0.0 reads oddly
    if (! std::isfinite (rounded))
        rounded = value;

    if (rounded == 0.0)
        rounded = 0.0;

    impl->write ([rounded] (auto& w) { w.Double (rounded); });
    return *this;
}

JsonWriter& JsonWriter::raw (std::string_view json)
{
    impl->write ([json] (auto& w) { w.RawValue (json.data(), json.size(), rapidjson::kObjectType); });
    return *this;
}

const std::string& JsonWriter::text() const
{
    return impl->out.text;
}

void JsonWriter::writeTo (std::ostream& out)
{
    out.write (impl->out.text.data(), (std::streamsize) impl->out.text.size());
    impl->out.text.clear();
}

void JsonWriter::clear()
{
    impl->reset();
}
