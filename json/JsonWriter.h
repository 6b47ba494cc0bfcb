#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

// JSON written as it is made, by RapidJSON, in the layouts the program's
// answers have always had: on one line, `"key": value` with ", " between
// items (the command line's answers); or indented by two spaces a level
// with "\r\n" line ends (SARIF). The language server's messages, read by
// programs only, are compact: no blank at all.
// The output is ASCII: every character past it is a \u escape (lower-case
// hex), and text that is not UTF-8 is written with U+FFFD for each byte
// that starts no character, so bytes from outside never break the JSON.
class JsonWriter
{
public:
    enum class Layout { oneLine, compact, indented };

    explicit JsonWriter (Layout layout = Layout::oneLine);
    ~JsonWriter();

    JsonWriter& startObject();
    JsonWriter& endObject();
    JsonWriter& startArray();
    JsonWriter& endArray();
    JsonWriter& key (std::string_view name);

    JsonWriter& string (std::string_view text);
    JsonWriter& integer (std::int64_t value);
    JsonWriter& boolean (bool value);
    JsonWriter& null();

    // `value` rounded to `decimals` places (from its exact binary value, as
    // printf rounds) and written without the zeros that end it (2.50 is 2.5,
    // 21 is 21.0); a value that is not finite is null, as JSON has no word
    // for it
    JsonWriter& number (double value, int decimals);

    // JSON text made elsewhere, put in as a value
    JsonWriter& raw (std::string_view json);

    // A key and its value
    JsonWriter& field (std::string_view name, std::string_view text)      { return key (name).string (text); }
    JsonWriter& field (std::string_view name, const char* text)           { return key (name).string (text); }
    JsonWriter& field (std::string_view name, const std::string& text)    { return key (name).string (text); }
    JsonWriter& field (std::string_view name, int value)                  { return key (name).integer (value); }
    JsonWriter& field (std::string_view name, std::int64_t value)         { return key (name).integer (value); }
    JsonWriter& field (std::string_view name, bool value)                 { return key (name).boolean (value); }
    JsonWriter& field (std::string_view name, double value, int decimals) { return key (name).number (value, decimals); }

    // What is written so far (and not yet handed on)
    const std::string& text() const;

    // Hands what is written so far to `out` and forgets it: a long answer
    // goes out as it is made instead of being held whole
    void writeTo (std::ostream& out);

    // Starts afresh, for another value
    void clear();

private:
    class Impl;
    std::unique_ptr<Impl> impl;
};
