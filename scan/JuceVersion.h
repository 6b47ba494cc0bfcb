#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Which JUCE the code is built against. Some calls read differently from one
// release to the next: JUCE 8.0.11 added uint8-alpha overloads of
// Colour::fromHSV and fromHSL, so fromHSV (h, s, v, (uint8) 128) is half
// transparent there and fromHSV (h, s, v, 0.5) no longer compiles.
struct JuceVersion
{
    int major = 8, minor = 0, patch = 12;

    // The newest release whose overloads the scan knows: used when a tree
    // does not say which it builds against
    static JuceVersion latestKnown()  { return {}; }

    // "8.0.12", "7.0", "8"; nothing for text that is not a version
    static std::optional<JuceVersion> parse (std::string_view text);

    std::string toString() const;

    bool atLeast (int ma, int mi, int pa) const
    {
        return major != ma ? major > ma : minor != mi ? minor > mi : patch >= pa;
    }

    // Colour::fromHSV and fromHSL (float, float, float, uint8)
    bool hasUint8AlphaHsv() const  { return atLeast (8, 0, 11); }

    bool operator== (const JuceVersion& o) const  { return major == o.major && minor == o.minor && patch == o.patch; }
    bool operator!= (const JuceVersion& o) const  { return ! (*this == o); }
};

namespace JuceVersionSearch
{
    struct Found
    {
        JuceVersion version;
        std::string from;       // what said so, for people: "JUCE/modules/juce_core/system/juce_StandardHeader.h"
        bool known = false;     // false: nothing in the tree said, and the version is latestKnown()
    };

    // The version a tree builds against, from (in this order) a vendored
    // JUCE's juce_StandardHeader.h, CMake's find_package or a FetchContent
    // or CPM GIT_TAG, a .jucer file, else the latest known
    Found find (const std::filesystem::path& root);
}
