#include "scan/ScanReport.h"

#include "colour/CopyFormats.h"
#include "colour/NearestColour.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace ScanReport
{
namespace
{

std::string hex (juce::Colour colour)
{
    return CopyFormats::asHexBytes (colour);
}

std::string placeOf (const File& file, const Literal& literal)
{
    return file.shown + ":" + std::to_string (literal.range.line) + ":" + std::to_string (literal.range.column);
}

// CIEDE2000 is at least |dL'| / SL, and SL is at most 1.75 (at L = 0 or
// 100): colours further apart in lightness than this need no distance
constexpr double largestSL = 1.75;

void findNearDuplicates (const std::vector<File>& files, double reach, const std::string& distanceName, std::vector<Diagnostic>& diagnostics)
{
    // The first place each colour is written, in scan order
    struct Written
    {
        juce::uint32 argb;
        size_t file, literal;
        NearestColour::Lab lab;
    };

    std::vector<Written> colours;
    std::map<juce::uint32, size_t> seen;

    for (size_t f = 0; f < files.size(); ++f)
        for (size_t l = 0; l < files[f].literals.size(); ++l)
        {
            const auto colour = files[f].literals[l].colour;

            // A fully transparent colour shows nothing to tell apart
            if (colour.getAlpha() == 0)
                continue;

            if (seen.emplace (colour.getARGB(), colours.size()).second)
                colours.push_back ({ colour.getARGB(), f, l, NearestColour::toLab (colour) });
        }

    std::vector<size_t> byLightness (colours.size());

    for (size_t i = 0; i < byLightness.size(); ++i)
        byLightness[i] = i;

    std::sort (byLightness.begin(), byLightness.end(), [&] (size_t a, size_t b) { return colours[a].lab.L < colours[b].lab.L; });

    std::vector<std::pair<size_t, size_t>> pairs;   // (earlier, later) by first appearance

    for (size_t i = 0; i < byLightness.size(); ++i)
    {
        const auto& a = colours[byLightness[i]];

        for (size_t j = i + 1; j < byLightness.size(); ++j)
        {
            const auto& b = colours[byLightness[j]];

            if (b.lab.L - a.lab.L > reach * largestSL)
                break;

            // A different alpha is a different colour on purpose
            if ((a.argb >> 24) != (b.argb >> 24))
                continue;

            if (NearestColour::deltaE (a.lab, b.lab) <= reach)
                pairs.emplace_back (std::min (byLightness[i], byLightness[j]), std::max (byLightness[i], byLightness[j]));
        }
    }

    std::sort (pairs.begin(), pairs.end(), [] (const auto& x, const auto& y) { return x.second != y.second ? x.second < y.second : x.first < y.first; });

    for (const auto& [earlier, later] : pairs)
    {
        const auto& first = colours[earlier];
        const auto& second = colours[later];
        const auto distance = NearestColour::deltaE (first.lab, second.lab);

        Diagnostic d;
        d.rule = Rule::nearDuplicate;
        d.file = second.file;
        d.literal = second.literal;
        d.other = std::make_pair (first.file, first.literal);
        d.message = hex (juce::Colour (second.argb)) + " is " + distanceName + " " + CopyFormats::asDistance (distance) + " from "
                  + hex (juce::Colour (first.argb)) + " at " + placeOf (files[first.file], files[first.file].literals[first.literal])
                  + ": likely the same colour written twice";
        diagnostics.push_back (std::move (d));
    }
}

} // namespace

//==============================================================================
const std::vector<RuleInfo>& rules()
{
    static const std::vector<RuleInfo> all {
        { Rule::alphaTrap, "alpha-trap", "AlphaTrap", Level::warning,
          "Six hex digits make a fully transparent JUCE colour",
          "JUCE reads a colour number as 0xAARRGGBB, so Colour (0x1e90ff) is 0x001e90ff, and "
          "Colour::fromString (\"#1e90ff\") the same: alpha 0, fully transparent, which is seldom "
          "what was meant. Write the alpha: 0xff1e90ff, or \"#ff1e90ff\"." },
        { Rule::exactName, "exact-name", "ExactName", Level::note,
          "A colour written out that JUCE has a name for",
          "The colour is exactly one of juce::Colours; its name says what it is where the number does not." },
        { Rule::nearDuplicate, "near-duplicate", "NearDuplicate", Level::note,
          "Two different colours in the tree that the eye can hardly tell apart",
          "Two literals of the same alpha lie within a small CIEDE2000 distance of each other "
          "(1.0 unless --duplicate-delta-e says otherwise): likely one colour written twice, "
          "once a little differently." } };

    return all;
}

const RuleInfo& infoOf (Rule rule)
{
    return rules()[(size_t) rule];
}

std::string nameAsCode (const ColourCatalogue::Swatch& swatch, bool qualified)
{
    return (qualified ? "juce::Colours::" : "Colours::") + swatch.name.toStdString();
}

const NearestColour::Match& NearestCache::of (juce::Colour colour)
{
    auto found = matches.find (colour.getARGB());

    if (found == matches.end())
    {
        // Bounded: a long editing session meets many colours
        if (matches.size() >= maxColours)
            matches.clear();

        found = matches.emplace (colour.getARGB(), NearestColour::find (colour, 1).front()).first;
    }

    return found->second;
}

std::vector<Diagnostic> apply (std::vector<File>& files, const Settings& settings, NearestCache* cache)
{
    NearestCache ownCache;
    auto& nearest = cache != nullptr ? *cache : ownCache;

    for (auto& file : files)
    {
        for (auto& literal : file.literals)
        {
            const auto& match = nearest.of (literal.colour);
            literal.nearest = &match.first();
            literal.deltaE = match.deltaE;
            literal.exact = match.first().colour.getARGB() == literal.colour.getARGB();
        }

        if (settings.maxDeltaE)
            file.literals.erase (std::remove_if (file.literals.begin(), file.literals.end(),
                                                 [&] (const Literal& l) { return l.deltaE > *settings.maxDeltaE; }),
                                 file.literals.end());
    }

    std::vector<Diagnostic> diagnostics;

    for (size_t f = 0; f < files.size(); ++f)
    {
        for (size_t l = 0; l < files[f].literals.size(); ++l)
        {
            const auto& literal = files[f].literals[l];

            if (literal.alphaLeftOut)
            {
                const auto opaque = literal.colour.withAlpha ((juce::uint8) 0xff);
                const auto& match = nearest.of (opaque);

                Diagnostic d;
                d.rule = Rule::alphaTrap;
                d.file = f;
                d.literal = l;
                d.message = "six hex digits: JUCE reads this as " + hex (literal.colour) + ", fully transparent; "
                          + "write " + literal.fixText + " for the opaque colour (nearest "
                          + nameAsCode (match.first(), literal.qualified) + ", " + settings.distanceName + " " + CopyFormats::asDistance (match.deltaE) + ")";
                d.fixRange = literal.fixRange;
                d.fixText = literal.fixText;
                d.fixDescription = "Write the alpha: " + literal.fixText;
                diagnostics.push_back (std::move (d));
            }
            else if (literal.exact && literal.form != ColourLiterals::Form::name && literal.form != ColourLiterals::Form::css)
            {
                const auto name = nameAsCode (*literal.nearest, literal.qualified);

                Diagnostic d;
                d.rule = Rule::exactName;
                d.file = f;
                d.literal = l;
                d.message = hex (literal.colour) + " is " + name + " exactly";
                d.fixRange = literal.replaceRange;
                d.fixText = name;
                d.fixDescription = "Write " + name;
                diagnostics.push_back (std::move (d));
            }
        }
    }

    if (settings.nearDuplicates)
        findNearDuplicates (files, settings.duplicateDeltaE, settings.distanceName, diagnostics);

    std::stable_sort (diagnostics.begin(), diagnostics.end(), [] (const Diagnostic& a, const Diagnostic& b)
    {
        return a.file != b.file ? a.file < b.file : a.literal < b.literal;
    });

    return diagnostics;
}

} // namespace ScanReport
