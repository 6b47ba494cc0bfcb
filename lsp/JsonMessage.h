#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

// A message's JSON read into a var. JUCE's parser follows brackets by
// recursion, so text nested deeper than maxDepth is refused before it is
// parsed: a client's nonsense must not use up the stack. Bytes that are not
// UTF-8 are read as U+FFFD.
namespace JsonMessage
{
    constexpr int maxDepth = 64;

    // The value, or the reason it is none
    juce::Result parse (const std::string& text, juce::var& result);

    // An object of these properties: the answers are built of them
    juce::var object (std::initializer_list<std::pair<juce::Identifier, juce::var>> properties);

    // The message framed for the wire: Content-Length, a blank line, the JSON
    std::string frame (const juce::var& message);

    // A response framed for the wire, its result already JSON text
    std::string frameResult (const juce::var& id, std::string_view resultJson);
}
