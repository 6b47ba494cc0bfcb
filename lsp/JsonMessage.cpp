#include "lsp/JsonMessage.h"

#include "colour/SafeText.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace JsonMessage
{
namespace
{

int nesting (const std::string& text)
{
    int depth = 0, deepest = 0;
    bool inString = false;

    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto c = text[i];

        if (inString)
        {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;

            continue;
        }

        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            deepest = std::max (deepest, ++depth);
        else if (c == ']' || c == '}')
            --depth;
    }

    return deepest;
}

} // namespace

juce::Result parse (const std::string& text, juce::var& result)
{
    result = juce::var();

    if (nesting (text) > maxDepth)
        return juce::Result::fail ("JSON nested deeper than " + juce::String (maxDepth));

    const auto json = SafeText::fromBytes (text.data(), text.size());
    const auto parsed = juce::JSON::parse (json, result);

    // JUCE's parse takes only an object or an array; any other JSON value is
    // JSON all the same (and then no message)
    if (parsed.failed() && ! json.trimStart().startsWithChar ('{') && ! json.trimStart().startsWithChar ('['))
    {
        result = juce::JSON::fromString (json);

        if (! result.isVoid() || json.trim() == "null")
            return juce::Result::ok();
    }

    return parsed;
}

juce::var object (std::initializer_list<std::pair<juce::Identifier, juce::var>> properties)
{
    juce::DynamicObject::Ptr result (new juce::DynamicObject());

    for (const auto& [name, value] : properties)
        result->setProperty (name, value);

    return result.get();
}

namespace
{

std::string framed (std::string_view json)
{
    std::string message = "Content-Length: " + std::to_string (json.size()) + "\r\n\r\n";
    message.append (json);
    return message;
}

} // namespace

std::string frame (const juce::var& message)
{
    // Six places: a colour's channel (the only fractions sent) to well within
    // 1/255, written without printf's cost
    return framed (juce::JSON::toString (message, true, 6).toStdString());
}

std::string frameResult (const juce::var& id, std::string_view resultJson)
{
    const auto idJson = juce::JSON::toString (id, true).toStdString();

    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer (buffer);
    writer.StartObject();
    writer.Key ("jsonrpc");
    writer.String ("2.0");
    writer.Key ("id");
    writer.RawValue (idJson.data(), idJson.size(), id.isString() ? rapidjson::kStringType : rapidjson::kNumberType);
    writer.Key ("result");
    writer.RawValue (resultJson.data(), resultJson.size(), rapidjson::kArrayType);
    writer.EndObject();
    return framed ({ buffer.GetString(), buffer.GetSize() });
}

} // namespace JsonMessage
