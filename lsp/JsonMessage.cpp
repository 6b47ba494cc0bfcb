/*
 * Carries messages between JSON text and JUCE's vars. Incoming text is parsed by RapidJSON under a
 * depth limit and then copied, value by value, into a var; outgoing vars are walked the same way
 * into a compact writer, and the text gets its length header last. A result that is already JSON
 * text can skip the var and be placed in its response as it is.
 */
#include "lsp/JsonMessage.h"

#include "colour/SafeText.h"

namespace JsonMessage
{

std::optional<std::string> read (std::string_view text, rapidjson::Document& document)
{
    return JsonReader::parse (text, document, maxDepth);
}

// Calls itself for each level of nesting. A document that came through read is at most maxDepth
// deep, which bounds the recursion.
juce::var toVar (const rapidjson::Value& value)
{
    switch (value.GetType())
    {
        case rapidjson::kNullType:      return {};
        case rapidjson::kFalseType:     return false;
        case rapidjson::kTrueType:      return true;

        case rapidjson::kStringType:
            return SafeText::fromBytes (value.GetString(), value.GetStringLength());

        case rapidjson::kNumberType:
            // The narrowest type is tried first: 3 becomes an int, 3000000000 an int64, and 1.5 or
            // an integer past int64 a double. The session accepts an id as an integer only in the
            // first two forms.
            if (value.IsInt())      return value.GetInt();
            if (value.IsInt64())    return (juce::int64) value.GetInt64();
            return value.GetDouble();

        case rapidjson::kArrayType:
        {
            juce::Array<juce::var> items;
            items.ensureStorageAllocated ((int) value.Size());

            for (const auto& item : value.GetArray())
                items.add (toVar (item));

            return items;
        }

        case rapidjson::kObjectType:
        {
            juce::DynamicObject::Ptr object (new juce::DynamicObject());

            for (const auto& member : value.GetObject())
            {
                // An Identifier is never empty, and nothing asks for such a key
                if (member.name.GetStringLength() > 0)
                    object->setProperty (SafeText::fromBytes (member.name.GetString(), member.name.GetStringLength()),
                                         toVar (member.value));
            }

            // The var takes its own reference to the object before the Ptr lets go of its one.
            return object.get();
        }
    }

    return {};
}

juce::Result parse (const std::string& text, juce::var& result)
{
    // Emptied first, so that a failed parse leaves no earlier value behind.
    result = juce::var();
    rapidjson::Document document;

    if (const auto problem = read (text, document))
        return juce::Result::fail (*problem);

    result = toVar (document);
    return juce::Result::ok();
}

juce::var object (std::initializer_list<std::pair<juce::Identifier, juce::var>> properties)
{
    juce::DynamicObject::Ptr result (new juce::DynamicObject());

    for (const auto& [name, value] : properties)
        result->setProperty (name, value);

    return result.get();
}

void write (JsonWriter& writer, const juce::var& value)
{
    if (value.isString())
    {
        const auto& text = value.toString();
        writer.string ({ text.toRawUTF8(), text.getNumBytesAsUTF8() });
    }
    else if (value.isBool())
    {
        writer.boolean ((bool) value);
    }
    else if (value.isInt() || value.isInt64())
    {
        writer.integer ((juce::int64) value);
    }
    else if (value.isDouble())
    {
        writer.number ((double) value, 6);
    }
    else if (const auto* items = value.getArray())
    {
        writer.startArray();

        for (const auto& item : *items)
            write (writer, item);

        writer.endArray();
    }
    else if (auto* object = value.getDynamicObject())
    {
        writer.startObject();

        for (const auto& property : object->getProperties())
        {
            const auto& name = property.name.toString();
            writer.key ({ name.toRawUTF8(), name.getNumBytesAsUTF8() });
            write (writer, property.value);
        }

        writer.endObject();
    }
    else
    {
        // A void var ends up here, so an absent id or an empty result is written as null.
        writer.null();
    }
}

std::string toJson (const juce::var& value)
{
    JsonWriter writer (JsonWriter::Layout::compact);
    write (writer, value);
    return writer.text();
}

namespace
{

std::string framed (std::string_view json)
{
    // The length counts bytes, not characters, and leaves out the header and the blank line.
    std::string message = "Content-Length: " + std::to_string (json.size()) + "\r\n\r\n";
    message.append (json);
    return message;
}

} // namespace

std::string frame (const juce::var& message)
{
    return framed (toJson (message));
}

std::string frameResult (const juce::var& id, std::string_view resultJson)
{
    JsonWriter writer (JsonWriter::Layout::compact);
    writer.startObject().field ("jsonrpc", "2.0").key ("id");
    write (writer, id);
    // The text goes in unchecked and unescaped, so it must be one complete JSON value.
    writer.key ("result").raw (resultJson).endObject();
    return framed (writer.text());
}

} // namespace JsonMessage
