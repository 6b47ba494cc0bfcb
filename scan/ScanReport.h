#pragma once

#include "scan/ColourLiterals.h"

#include "colour/ColourCatalogue.h"
#include "colour/NearestColour.h"

#include <map>

#include <optional>
#include <string>
#include <vector>

// What a scan found and what it says of it: every colour literal with its
// place and nearest JUCE colour, and the diagnostics of the rules below.
namespace ScanReport
{
    // 1-based lines and columns; columns count UTF-16 code units, as editors
    // and SARIF do (for ASCII text, the same as bytes); the end is just after
    struct Range
    {
        int line = 1, column = 1, endLine = 1, endColumn = 1;
    };

    struct Literal
    {
        Range range;
        std::uint32_t begin = 0, end = 0;       // the same, in bytes of the text
        ColourLiterals::Form form = ColourLiterals::Form::argb;
        bool withAlpha = false;
        juce::Colour colour;
        std::string code;               // the source text, on one line

        bool alphaUnknown = false;      // computed: colour holds the alpha before it
        bool alphaOutOfRange = false;   // written beyond what JUCE takes…
        Range alphaRange;               // …here
        const char* role = nullptr;     // a ColourScheme's UIColour
        std::string alphaText;          // what is written at alphaRange, as the reader found it (empty: not known)

        bool alphaLeftOut = false;
        Range fixRange;                 // the number or string to write instead…
        std::uint32_t fixBegin = 0, fixEnd = 0;
        std::string fixText;            // …and what to write
        bool transparencyMeant = false; // the alpha 0 looks deliberate: keep it in the fix

        Range replaceRange;             // where a name could stand
        bool nameFits = true;           // and one can be written there (not in a ternary's branch inside Colour (…))
        bool qualified = false;         // the code says juce::, so a name should too

        // Filled in by the rules
        const ColourCatalogue::Swatch* nearest = nullptr;
        double deltaE = 0;
        bool exact = false;
    };

    struct File
    {
        std::string shown;              // the path as the user writes it
        std::vector<Literal> literals;
        int skipped = 0;                // calls with arguments that are not literals
    };

    //==============================================================================
    // In the order SARIF numbers them: a new rule goes at the end
    enum class Rule { alphaTrap, exactName, nearDuplicate, alphaRange };
    enum class Level { warning, note };

    struct RuleInfo
    {
        Rule rule;
        const char* id;             // alpha-trap
        const char* name;           // AlphaTrap (SARIF's)
        Level level;
        const char* summary;
        const char* explanation;
    };

    const std::vector<RuleInfo>& rules();
    const RuleInfo& infoOf (Rule rule);

    struct Fix
    {
        Range range;                        // replace this…
        std::string text;                   // …with this
        std::string description;            // for a menu: "Write the alpha: 0xff1e90ff"
    };

    struct Diagnostic
    {
        Rule rule;
        size_t file = 0, literal = 0;       // where it is said
        std::optional<Range> range;         // a part of the literal, where it is not the whole (alpha-range)
        std::string message;

        // The ways to mend it, the one to prefer first: the alternatives
        // leave the choice to whoever reads the code (keep a transparency,
        // or make it opaque)
        std::vector<Fix> fixes;

        // near-duplicate: the other literal
        std::optional<std::pair<size_t, size_t>> other;
    };

    struct Settings
    {
        bool nearDuplicates = true;                  // look for them at all
        double duplicateDeltaE = 1.0;                // near-duplicate's reach
        std::optional<double> maxDeltaE;             // report only literals within this of a name
        std::string distanceName = "dE00";           // how messages write CIEDE2000 (ASCII for compilers' lines)
        std::string juceVersion;                     // the JUCE the code was read as ("8.0.12"), for the report
    };

    // The nearest swatch of each colour, worked out once however often it is
    // written: for one scan, or kept from edit to edit by the language server
    class NearestCache
    {
    public:
        static constexpr size_t maxColours = 65536;

        const NearestColour::Match& of (juce::Colour colour);

    private:
        std::map<juce::uint32, NearestColour::Match> matches;
    };

    // Names each literal's nearest colour, drops those beyond maxDeltaE, and
    // works out the diagnostics, in the order of the files and literals
    std::vector<Diagnostic> apply (std::vector<File>& files, const Settings& settings, NearestCache* cache = nullptr);

    // The colour a literal's nearest name is found for: one whose alpha is
    // computed is compared opaque, as only its red, green and blue are known
    juce::Colour comparedColour (const Literal& literal);

    // The code that names a swatch in the style given: juce::Colours::x or Colours::x
    std::string nameAsCode (const ColourCatalogue::Swatch& swatch, bool qualified);
}
