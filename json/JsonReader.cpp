#include "json/JsonReader.h"

#include <rapidjson/error/en.h>

#include <algorithm>

namespace JsonReader
{
namespace
{

int hexValue (char c)
{
    if (c >= '0' && c <= '9')   return c - '0';
    if (c >= 'a' && c <= 'f')   return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')   return c - 'A' + 10;
    return -1;
}

// The code unit of the \uXXXX escape at `at` (its backslash), or -1
int escapedUnit (std::string_view text, size_t at)
{
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u')
        return -1;

    int unit = 0;

    for (size_t i = at + 2; i < at + 6; ++i)
    {
        const auto digit = hexValue (text[i]);

        if (digit < 0)
            return -1;

        unit = unit * 16 + digit;
    }

    return unit;
}

bool isHighSurrogate (int unit)     { return unit >= 0xd800 && unit <= 0xdbff; }
bool isLowSurrogate (int unit)      { return unit >= 0xdc00 && unit <= 0xdfff; }

// One pass over the text as JSON's grammar has it (strings in double quotes
// with backslash escapes, the only place a bracket is not one): the deepest
// nesting, and each escape of half a surrogate pair rewritten as \ufffd, in
// a copy made only when there is one
struct Survey
{
    int deepest = 0;
    std::string mended;
    bool wasMended = false;
};

Survey survey (std::string_view text)
{
    Survey result;
    int depth = 0;
    bool inString = false;

    const auto mend = [&] (size_t at)
    {
        if (! result.wasMended)
        {
            result.mended.assign (text);
            result.wasMended = true;
        }

        result.mended.replace (at, 6, "\\ufffd");
    };

    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto c = text[i];

        if (! inString)
        {
            if (c == '"')
                inString = true;
            else if (c == '[' || c == '{')
                result.deepest = std::max (result.deepest, ++depth);
            else if (c == ']' || c == '}')
                --depth;

            continue;
        }

        if (c == '"')
        {
            inString = false;
        }
        else if (c == '\\')
        {
            const auto unit = escapedUnit (text, i);

            if (isHighSurrogate (unit) && isLowSurrogate (escapedUnit (text, i + 6)))
            {
                i += 11;
            }
            else if (isHighSurrogate (unit) || isLowSurrogate (unit))
            {
                mend (i);
                i += 5;
            }
            else
            {
                ++i;    // whatever is escaped, it ends no string
            }
        }
    }

    return result;
}

} // namespace

std::optional<std::string> parse (std::string_view text, rapidjson::Document& document, int maxDepth)
{
    document.SetNull();

    const auto found = survey (text);

    if (found.deepest > maxDepth)
        return "JSON nested deeper than " + std::to_string (maxDepth);

    const auto json = found.wasMended ? std::string_view (found.mended) : text;
    document.Parse<rapidjson::kParseIterativeFlag> (json.data(), json.size());

    if (document.HasParseError())
    {
        const auto why = std::string (rapidjson::GetParseError_En (document.GetParseError()));
        const auto at = document.GetErrorOffset();
        document.SetNull();
        return why + " (at byte " + std::to_string (at) + ")";
    }

    return std::nullopt;
}

} // namespace JsonReader
