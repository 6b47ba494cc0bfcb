#pragma once

#include "json/JsonReader.h"
#include "json/JsonWriter.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <string_view>

// The protocol's messages: JSON text read by RapidJSON (on the reading
// thread, which touches nothing of JUCE's), then made into a var for the
// session; vars written back as JSON. A message nested deeper than
// maxDepth is refused, and its strings' bytes that are not UTF-8 read as
// U+FFFD.
namespace JsonMessage
{
    constexpr int maxDepth = 64;

    // What was wrong with the text, or nothing once `document` holds it
    std::optional<std::string> read (std::string_view text, rapidjson::Document& document);

    // The value as a var (on the session's thread: object keys become
    // Identifiers, kept in JUCE's global pool)
    juce::var toVar (const rapidjson::Value& value);

    // Both at once: the value, or the reason it is none
    juce::Result parse (const std::string& text, juce::var& result);

    // An object of these properties: the answers are built of them
    juce::var object (std::initializer_list<std::pair<juce::Identifier, juce::var>> properties);

    // A var as JSON (a number with a fraction to six places: a colour's
    // channel, the only fractions sent, to well within 1/255)
    void write (JsonWriter& writer, const juce::var& value);
    std::string toJson (const juce::var& value);

    // The message framed for the wire: Content-Length, a blank line, the JSON
    std::string frame (const juce::var& message);

    // A response framed for the wire, its result already JSON text
    std::string frameResult (const juce::var& id, std::string_view resultJson);
}
