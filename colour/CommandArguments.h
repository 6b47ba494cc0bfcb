#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// A command line read one argument at a time, as GNU tools read theirs: an
// option's value follows it (--format json) or is attached to it
// (--format=json). The command line and the scan both read theirs so.
class CommandArguments
{
public:
    explicit CommandArguments (const juce::StringArray& argumentsToRead) : arguments (argumentsToRead) {}

    // On to the next argument; false when there is none
    bool next()
    {
        if (++index >= arguments.size())
            return false;

        current = arguments[index];
        attached.reset();

        if (current.startsWith ("--") && current.containsChar ('='))
        {
            attached = current.fromFirstOccurrenceOf ("=", false, false);
            current = current.upToFirstOccurrenceOf ("=", false, false);
        }

        return true;
    }

    // The argument without a value attached to it, and as it was given
    const juce::String& option() const  { return current; }
    const juce::String& whole() const   { return arguments[index]; }

    bool hasAttachedValue() const       { return attached.has_value(); }

    // The option's value: the one attached, or else the next argument, which
    // it then takes; nothing at the end
    std::optional<juce::String> value()
    {
        if (attached)
            return attached;

        if (index + 1 < arguments.size())
            return arguments[++index];

        return std::nullopt;
    }

private:
    const juce::StringArray& arguments;
    int index = -1;
    juce::String current;
    std::optional<juce::String> attached;
};
