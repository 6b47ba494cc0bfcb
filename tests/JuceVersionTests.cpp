#include "scan/JuceVersion.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

// Failures name versions, not bytes
void PrintTo (const JuceVersion& version, std::ostream* out)
{
    *out << version.toString();
}

namespace
{
    const std::filesystem::path fixtures = std::filesystem::path (TINTORA_REFERENCE_DATA) / "juce-version";
}

TEST (JuceVersion, ParsesVersionsAndRefusesWhatIsNotOne)
{
    struct Case
    {
        const char* text;
        std::optional<JuceVersion> expected;
    };

    const Case cases[] {
        { "8.0.12", JuceVersion { 8, 0, 12 } },
        { "7.0.5", JuceVersion { 7, 0, 5 } },
        { "7.0", JuceVersion { 7, 0, 0 } },
        { "8", JuceVersion { 8, 0, 0 } },
        { "999.999.999", JuceVersion { 999, 999, 999 } },
        { "", std::nullopt },
        { "8.", std::nullopt },
        { ".8", std::nullopt },
        { "8..0", std::nullopt },
        { "8.0.12.1", std::nullopt },
        { "v8.0.4", std::nullopt },
        { "8.0.x", std::nullopt },
        { "8.0.4-rc1", std::nullopt },
        { " 8.0.4", std::nullopt },
        { "8.0.4 ", std::nullopt },
        { "-1.0.0", std::nullopt },
        { "+8.0.0", std::nullopt },
        { "1000.0.0", std::nullopt },
        { "99999999999999999999", std::nullopt },
        { "master", std::nullopt },
    };

    for (const auto& c : cases)
    {
        const auto parsed = JuceVersion::parse (c.text);
        EXPECT_EQ (parsed.has_value(), c.expected.has_value()) << '"' << c.text << '"';

        if (parsed && c.expected)
        {
            EXPECT_EQ (*parsed, *c.expected) << '"' << c.text << "\" read as " << parsed->toString();
            EXPECT_EQ (JuceVersion::parse (parsed->toString()), parsed) << parsed->toString();
        }
    }
}

TEST (JuceVersion, Uint8AlphaHsvFromJuce8_0_11)
{
    EXPECT_FALSE ((JuceVersion { 7, 0, 12 }.hasUint8AlphaHsv()));
    EXPECT_FALSE ((JuceVersion { 8, 0, 10 }.hasUint8AlphaHsv()));
    EXPECT_TRUE ((JuceVersion { 8, 0, 11 }.hasUint8AlphaHsv()));
    EXPECT_TRUE ((JuceVersion { 8, 1, 0 }.hasUint8AlphaHsv()));
    EXPECT_TRUE ((JuceVersion { 9, 0, 0 }.hasUint8AlphaHsv()));
    EXPECT_TRUE (JuceVersion::latestKnown().hasUint8AlphaHsv());
}

// One fixture tree for each way a tree says its JUCE, and the ones that say nothing
TEST (JuceVersionSearch, FindsTheVersionATreeBuildsAgainst)
{
    struct Case
    {
        const char* root;
        std::optional<JuceVersion> expected;     // none: nothing says, latest known
        const char* from;
    };

    const Case cases[] {
        // The vendored header over CMake's find_package; a JUCE in a build folder is not the tree's
        { "vendored", JuceVersion { 7, 0, 9 }, "libs/JUCE/modules/juce_core/system/juce_StandardHeader.h" },
        { "vendored/libs/JUCE", JuceVersion { 7, 0, 9 }, "modules/juce_core/system/juce_StandardHeader.h" },
        { "vendored/libs/JUCE/modules", JuceVersion { 7, 0, 9 }, "juce_core/system/juce_StandardHeader.h" },
        // A submodule deeper than the walk goes, named by .gitmodules
        { "submodule", JuceVersion { 8, 0, 1 }, "third_party/audio/vendor/sdk/JUCE/modules/juce_core/system/juce_StandardHeader.h" },
        // Commented-out calls and other packages are not it; the command's case does not matter
        { "find-package", JuceVersion { 7, 0, 5 }, "CMakeLists.txt (find_package)" },
        // In an included .cmake, after another package's, its tag "v8.0.4" set() by name
        { "fetchcontent", JuceVersion { 8, 0, 4 }, "cmake/Dependencies.cmake (FetchContent_Declare GIT_TAG)" },
        // A commit hash says nothing: the .jucer does
        { "fetchcontent-hash", JuceVersion { 7, 0, 3 }, "Pinned.jucer (jucerVersion)" },
        // A branch says nothing, and nothing else does
        { "fetchcontent-branch", std::nullopt, "" },
        { "cpm-shorthand", JuceVersion { 8, 0, 4 }, "CMakeLists.txt (CPMAddPackage)" },
        // VERSION where the tag is a hash; Catch2's VERSION is not JUCE's
        { "cpm-keywords", JuceVersion { 8, 0, 2 }, "CMakeLists.txt (CPMAddPackage VERSION)" },
        // jucerVersion, not jucerFormatVersion that comes first
        { "jucer", JuceVersion { 7, 0, 5 }, "Player.jucer (jucerVersion)" },
        { "cmake-over-jucer", JuceVersion { 8, 0, 6 }, "CMakeLists.txt (find_package)" },
        // project()'s VERSION is the project's own
        { "nothing", std::nullopt, "" },
        { "no-such-folder", std::nullopt, "" },
    };

    for (const auto& c : cases)
    {
        const auto found = JuceVersionSearch::find (fixtures / c.root);
        const auto expected = c.expected.value_or (JuceVersion::latestKnown());

        EXPECT_EQ (found.known, c.expected.has_value()) << c.root;
        EXPECT_EQ (found.version, expected) << c.root << ": " << found.version.toString() << " from " << found.from;
        EXPECT_EQ (found.from, c.from) << c.root;
    }
}

// A file is looked at from its project: up past folders that say nothing
// and CMake subfolders, to the top of the project, said from the file's folder
TEST (JuceVersionSearch, FindsTheVersionOfASingleFilesProject)
{
    const auto inCMakeSubfolder = JuceVersionSearch::find (fixtures / "find-package" / "src" / "Main.cpp");
    EXPECT_TRUE (inCMakeSubfolder.known);
    EXPECT_EQ (inCMakeSubfolder.version, (JuceVersion { 7, 0, 5 }));
    EXPECT_EQ (inCMakeSubfolder.from, "../CMakeLists.txt (find_package)");

    const auto besideJucer = JuceVersionSearch::find (fixtures / "jucer" / "Source" / "PluginProcessor.cpp");
    EXPECT_TRUE (besideJucer.known);
    EXPECT_EQ (besideJucer.version, (JuceVersion { 7, 0, 5 }));
    EXPECT_EQ (besideJucer.from, "../Player.jucer (jucerVersion)");

    const auto header = JuceVersionSearch::find (fixtures / "vendored" / "CMakeLists.txt");
    EXPECT_EQ (header.version, (JuceVersion { 7, 0, 9 }));
    EXPECT_EQ (header.from, "libs/JUCE/modules/juce_core/system/juce_StandardHeader.h");
}
