/*
 * Gives each literal its nearest named colour and works out the diagnostics of the four rules.
 * apply runs in stages: it fills in the nearest colours and drops literals too far from a name,
 * judges the remaining ones one at a time, compares them with each other through
 * findNearDuplicates, and sorts the result. The order matters, because diagnostics refer to
 * literals by index and nothing may be erased once the first is made. The other functions here
 * word the messages, read written alphas and keep the table of rules.
 */
#include "scan/ScanReport.h"

#include "colour/CopyFormats.h"
#include "colour/NearestColour.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

namespace ScanReport
{
namespace
{

std::string hex (juce::Colour colour)
{
    return CopyFormats::asHexBytes (colour);
}

// Where a near-duplicate message says the earlier literal is, in the form compiler lines open
// with.
std::string placeOf (const File& file, const Literal& literal)
{
    return file.shown + ":" + std::to_string (literal.range.line) + ":" + std::to_string (literal.range.column);
}

// A literal's colour as messages name it: its value, and what else is known
// of it (the role it has in a ColourScheme, an alpha worked out as it runs)
std::string shown (const Literal& literal)
{
    auto text = hex (literal.colour);

    if (literal.role != nullptr)
        text += std::string (" (ColourScheme::") + literal.role + ")";

    if (literal.alphaUnknown)
        text += " with a computed alpha";

    return text;
}

//==============================================================================
// The trap's fix with the alpha written out as 0 instead of ff: "00" where
// the fix put "ff", after a number's 0x or a string's quote and # or 0x
std::optional<std::string> transparentText (const std::string& opaque)
{
    // Follows the text to where the alpha's two digits begin. For "#ff1e90ff" in quotes, the quote
    // and the # take it to 2; for 0xff1e90ff the prefix does the same. The ff found there becomes
    // 00, giving "#001e90ff" or 0x001e90ff. The position cannot pass the end of the text, and a
    // text that is too short compares unequal.
    size_t at = 0;

    if (const auto quote = opaque.find ('"'); quote != std::string::npos)
    {
        at = quote + 1;

        if (opaque.compare (at, 1, "#") == 0)
            ++at;
    }

    if (opaque.compare (at, 2, "0x") == 0 || opaque.compare (at, 2, "0X") == 0)
        at += 2;

    // No ff where the alpha should be: the caller then offers the opaque fix alone.
    if (opaque.compare (at, 2, "ff") != 0 && opaque.compare (at, 2, "FF") != 0)
        return std::nullopt;

    // Two characters replace two, so the colour's own digits and a closing quote stay where they
    // were.
    auto text = opaque;
    text.replace (at, 2, "00");
    return text;
}

//==============================================================================
// The number in what was written as an alpha, as C++ reads it
struct WrittenAlpha
{
    // True for a literal with a decimal point or an exponent. It decides between the 0-1 and the
    // 0-255 wording.
    bool floating = false;
    double value = 0;
    bool toUint8 = false;       // a cast to uint8 (or unsigned char) around it
};

// Finds the last number in the text, takes off its separators and suffix, converts it in its own
// base and then looks for a minus in front. "(uint8) 300" gives 300 with toUint8 set, and "120.0f"
// gives a floating 120. Nothing is returned where there is no number or it cannot be read to its
// end; alphaRangeMessage has a general wording for that.
std::optional<WrittenAlpha> readAlpha (const std::string& text)
{
    const auto isIdentifierChar = [] (char c) { return std::isalnum ((unsigned char) c) || c == '_'; };
    size_t numberBegin = std::string::npos, numberEnd = 0;

    // The last number that is not part of a name (uint8's 8)
    for (size_t i = 0; i < text.size();)
    {
        const auto c = text[i];

        // A dot starts a number where a digit follows it, as in .5f, but not as the member access
        // in a.b.
        if (std::isdigit ((unsigned char) c) || (c == '.' && i + 1 < text.size() && std::isdigit ((unsigned char) text[i + 1])))
        {
            numberBegin = i;

            for (++i; i < text.size(); ++i)
            {
                // The character before the current one tells whether a sign belongs to an
                // exponent. The index is at least 1 here, as the loop has already stepped past the
                // number's first character.
                const auto e = std::tolower ((unsigned char) text[i - 1]);

                // Keeps 1e-3 in one piece; without this it would end at the minus, and the 3 would
                // be taken as a later number.
                if ((text[i] == '+' || text[i] == '-') && (e == 'e' || e == 'p'))
                    continue;

                if (! isIdentifierChar (text[i]) && text[i] != '.' && text[i] != '\'')
                    break;
            }

            numberEnd = i;
        }
        else if (isIdentifierChar (c))
        {
            // Passes over the whole name at once, so that digits within it are not met as the
            // start of a number.
            while (i < text.size() && isIdentifierChar (text[i]))
                ++i;
        }
        else
        {
            ++i;
        }
    }

    if (numberBegin == std::string::npos)
        return std::nullopt;

    // Lower case and without digit separators, so that 0XFF and 1'000 need no cases of their own
    // further down.
    std::string number;

    for (auto c : text.substr (numberBegin, numberEnd - numberBegin))
        if (c != '\'')
            number += (char) std::tolower ((unsigned char) c);

    const bool hexadecimal = number.rfind ("0x", 0) == 0, binary = number.rfind ("0b", 0) == 0;

    WrittenAlpha alpha;
    // In hexadecimal an e is a digit and p marks the exponent: 0x1e is the integer 30, but 1e2 is
    // a floating 100.
    alpha.floating = hexadecimal ? number.find ('p') != std::string::npos
                                 : ! binary && number.find_first_of (".e") != std::string::npos;

    // Which letters are suffixes depends on the kind: f comes off 120.0f, but in 0xff it is a
    // digit and stays.
    while (! number.empty() && std::string_view (alpha.floating ? "fl" : "ulz").find (number.back()) != std::string_view::npos)
        number.pop_back();

    char* end = nullptr;

    // strtoull is given the base outright: the binary prefix is skipped by hand, a leading 0 with
    // more digits after it means octal, as in C++, and a lone 0 is read as decimal.
    if (alpha.floating)
        alpha.value = std::strtod (number.c_str(), &end);
    else
        alpha.value = (double) std::strtoull (binary ? number.c_str() + 2 : number.c_str(), &end,
                                              hexadecimal ? 16 : binary ? 2 : number.size() > 1 && number[0] == '0' ? 8 : 10);

    // Characters left over mean this was not a plain number, such as 089, where octal reading
    // stops at the 8, or one with a user-defined suffix. A floating value too big for a double
    // comes back infinite and is refused too.
    if (end == nullptr || *end != 0 || ! std::isfinite (alpha.value))
        return std::nullopt;

    // A minus before it, across blanks and brackets
    for (auto i = numberBegin; i > 0; --i)
    {
        // Walks back from the number: in "-(1.5f)" the bracket is passed over and the minus
        // negates the value. The minus itself then ends the walk, so at most one sign is applied.
        const auto c = text[i - 1];

        if (c == '-')
            alpha.value = -alpha.value;

        if (c != ' ' && c != '(' && c != '\t')
            break;
    }

    alpha.toUint8 = text.find ("uint8") != std::string::npos || text.find ("unsigned char") != std::string::npos;
    return alpha;
}

// Adds a meaning at the two ends of the range; an alpha in between gets an empty string.
std::string alphaOutcome (int alpha)
{
    return alpha == 255 ? " (opaque)" : alpha == 0 ? " (fully transparent)" : "";
}

// What an alpha outside JUCE's range was written as, and what JUCE makes of
// it: a float is clipped to 0-1, an integer made a uint8 wraps
std::string alphaRangeMessage (const Literal& literal)
{
    // The cases run from the least known to the most: a text that could not be read, a float made
    // a uint8, what is clipped, and last what wraps. The order matters, as the test for floats
    // after the second case would otherwise take a cast float too.
    const auto& written = literal.alphaText;
    const auto alpha = readAlpha (written);
    const auto what = "alpha " + written;
    const auto clipped = [&what] (bool below)
    {
        return what + " is outside 0-1: JUCE clips it to " + (below ? "0" : "1") + alphaOutcome (below ? 0 : 255);
    };

    // Without a number to quote, the message falls back on the alpha the colour ended up with.
    // After a withAlpha that is left out.
    if (! alpha)
    {
        return "the alpha written here is outside what JUCE takes (0-1 for a float, 0-255 for an integer)"
             + (literal.withAlpha ? std::string() : ": JUCE makes it " + std::to_string (literal.colour.getAlpha()) + alphaOutcome (literal.colour.getAlpha()));
    }

    if (alpha->floating && alpha->toUint8)
        return what + " is outside 0-255: a float made a uint8 beyond that has no value C++ defines";

    // An integer within 0-255 is only out of range where a float is taken
    if (alpha->floating || (alpha->value >= 0 && alpha->value <= 255))
        return clipped (alpha->value < 0);

    // 300 leaves 44, and -1 becomes 255 on the cast to uint8. The remainder is taken first, as a
    // double, so that what is converted to an integer is small however large the written number
    // was.
    const auto wrapped = (int) (juce::uint8) (std::int64_t) std::fmod (alpha->value, 256.0);
    // What a float parameter would have made of the same number. Where 300 gave a colour of alpha
    // 255, clipping explains it and wrapping, at 44, does not. For 511 both give 255, so the
    // colour cannot tell them apart and the message speaks of wrapping.
    const auto clip = alpha->value < 0 ? 0 : 255;

    // An integer beyond 255 handed to a float parameter is clipped: the
    // colour says so, where no withAlpha came after it
    if (! literal.withAlpha && ! alpha->toUint8 && (int) literal.colour.getAlpha() == clip && wrapped != clip)
        return clipped (alpha->value < 0);

    return what + " is outside 0-255: as a uint8 it wraps to " + std::to_string (wrapped) + alphaOutcome (wrapped);
}

// CIEDE2000 is at least |dL'| / SL, and SL is at most 1.75 (at L = 0 or
// 100): colours further apart in lightness than this need no distance
constexpr double largestSL = 1.75;

// Gathers the distinct colours, sorts them by lightness so that far ones need no full comparison,
// and reports each close pair at the literal that comes later. The diagnostics are appended behind
// those of the other rules; apply sorts them into place.
void findNearDuplicates (const std::vector<File>& files, double reach, const std::string& distanceName, std::vector<Diagnostic>& diagnostics)
{
    // The first place each colour is written, in scan order. A colour with
    // a computed alpha is compared by its red, green and blue, and only with
    // others whose alpha is computed: what alpha either ends with is not known
    struct Written
    {
        // The value that is compared: with a computed alpha it holds ff in the alpha's place, and
        // the flag below keeps it apart from colours that are truly opaque.
        juce::uint32 argb;
        bool computed;
        size_t file, literal;
        NearestColour::Lab lab;
    };

    std::vector<Written> colours;
    // Keyed by the flag and the value together, so a computed colour and a plain one of equal
    // value get an entry each.
    std::map<std::pair<bool, juce::uint32>, size_t> seen;

    for (size_t f = 0; f < files.size(); ++f)
        for (size_t l = 0; l < files[f].literals.size(); ++l)
        {
            const auto& literal = files[f].literals[l];
            const auto colour = comparedColour (literal);

            // A fully transparent colour shows nothing to tell apart
            if (colour.getAlpha() == 0)
                continue;

            // Just the first appearance gets in, so the same value written five times is one entry
            // and makes no pair with itself. Later copies are not reported either: a close colour
            // is said once, at its first place.
            if (seen.emplace (std::pair (literal.alphaUnknown, colour.getARGB()), colours.size()).second)
                colours.push_back ({ colour.getARGB(), literal.alphaUnknown, f, l, NearestColour::toLab (colour) });
        }

    // Indices are sorted rather than the colours, because a colour's index is also its rank by
    // first appearance, which is needed again below.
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

            // Ends the inner loop rather than skipping one colour: the lightness only grows from
            // here. With a reach of 1.0, the search stops at a difference above 1.75.
            if (b.lab.L - a.lab.L > reach * largestSL)
                break;

            // A different alpha is a different colour on purpose
            if ((a.argb >> 24) != (b.argb >> 24) || a.computed != b.computed)
                continue;

            // Lightness order says nothing of which was written first, so the smaller index is put
            // in front again.
            if (NearestColour::deltaE (a.lab, b.lab) <= reach)
                pairs.emplace_back (std::min (byLightness[i], byLightness[j]), std::max (byLightness[i], byLightness[j]));
        }
    }

    // Orders the pairs by the later colour, then the earlier. The sort by lightness leaves ties in
    // no set order, and this keeps the report the same from run to run.
    std::sort (pairs.begin(), pairs.end(), [] (const auto& x, const auto& y) { return x.second != y.second ? x.second < y.second : x.first < y.first; });

    for (const auto& [earlier, later] : pairs)
    {
        const auto& first = colours[earlier];
        const auto& second = colours[later];
        const auto distance = NearestColour::deltaE (first.lab, second.lab);
        const auto& firstLiteral = files[first.file].literals[first.literal];

        // Said at the later literal, pointing back at the earlier. Three colours all close to each
        // other give three diagnostics: one at the second and two at the third.
        Diagnostic d;
        d.rule = Rule::nearDuplicate;
        d.file = second.file;
        d.literal = second.literal;
        d.other = std::make_pair (first.file, first.literal);
        d.message = shown (files[second.file].literals[second.literal]) + " is " + distanceName + " " + CopyFormats::asDistance (distance)
                  + " from " + shown (firstLiteral) + " at " + placeOf (files[first.file], firstLiteral)
                  + ": likely the same colour written twice";
        diagnostics.push_back (std::move (d));
    }
}

} // namespace

//==============================================================================
const std::vector<RuleInfo>& rules()
{
    // Built on the first call and kept, so references into it stay good. The entries must stand in
    // the order of the Rule enum, since infoOf uses the enum's value as the index.
    static const std::vector<RuleInfo> all {
        { Rule::alphaTrap, "alpha-trap", "AlphaTrap", Level::warning,
          "Six hex digits make a fully transparent JUCE colour",
          "JUCE reads a colour number as 0xAARRGGBB, so Colour (0x1e90ff) is 0x001e90ff, and "
          "Colour::fromString (\"#1e90ff\") the same: alpha 0, fully transparent, which is seldom "
          "what was meant. Write the alpha: 0xff1e90ff, or \"#ff1e90ff\". Where the transparency looks "
          "meant (a file the Projucer's GUI editor wrote, which leaves alpha 0's zeros out, or a gradient "
          "from the colour to itself opaque), the fix to prefer writes the alpha 0 out instead: 0x001e90ff." },
        { Rule::exactName, "exact-name", "ExactName", Level::note,
          "A colour written out that JUCE has a name for",
          "The colour is exactly one of juce::Colours; its name says what it is where the number does not." },
        { Rule::nearDuplicate, "near-duplicate", "NearDuplicate", Level::note,
          "Two different colours in the tree that the eye can hardly tell apart",
          "Two literals of the same alpha lie within a small CIEDE2000 distance of each other "
          "(1.0 unless --duplicate-delta-e says otherwise): likely one colour written twice, "
          "once a little differently." },
        { Rule::alphaRange, "alpha-range", "AlphaRange", Level::warning,
          "An alpha outside what JUCE takes, which it clips or wraps",
          "A float alpha runs from 0 to 1 and a uint8 alpha from 0 to 255. JUCE clips a float beyond "
          "that, so Colour ((uint8) 40, (uint8) 40, (uint8) 40, 120.0f) is opaque, not 120 of 255; an "
          "integer made a uint8 wraps, so (uint8) 300 is 44. Write the alpha in its range: 0.47f, or (uint8) 120." } };

    return all;
}

const RuleInfo& infoOf (Rule rule)
{
    // alphaRange has the value 3 and gets the fourth entry. An enumerator without an entry would
    // read past the end.
    return rules()[(size_t) rule];
}

juce::Colour comparedColour (const Literal& literal)
{
    // A known alpha stays in the comparison, so a half-transparent red is not an exact match for
    // an opaque name.
    return literal.alphaUnknown ? literal.colour.withAlpha ((juce::uint8) 0xff) : literal.colour;
}

std::string nameAsCode (const ColourCatalogue::Swatch& swatch, bool qualified)
{
    return (qualified ? "juce::Colours::" : "Colours::") + swatch.name.toStdString();
}

// The reference holds until a later call empties the map. Adding an entry does not move the
// others, but clear() destroys them, so callers should finish with one match before they ask for
// the next.
const NearestColour::Match& NearestCache::of (juce::Colour colour)
{
    auto found = matches.find (colour.getARGB());

    if (found == matches.end())
    {
        // Bounded: a long editing session meets many colours
        if (matches.size() >= maxColours)
            matches.clear();

        // Looks the colour up and keeps the one match asked for. The iterator is set anew here, as
        // the old one may be from before the clear().
        found = matches.emplace (colour.getARGB(), NearestColour::find (colour, 1).front()).first;
    }

    return found->second;
}

// Changes the files in place as well as returning the diagnostics: literals get their nearest
// colour, and those beyond maxDeltaE are erased. The indices in the result are good for the files
// as they stand afterwards.
std::vector<Diagnostic> apply (std::vector<File>& files, const Settings& settings, NearestCache* cache)
{
    NearestCache ownCache;
    // A caller's cache carries matches from one call to the next; without one, a local cache still
    // spares repeated colours within this call.
    auto& nearest = cache != nullptr ? *cache : ownCache;

    for (auto& file : files)
    {
        for (auto& literal : file.literals)
        {
            const auto colour = comparedColour (literal);
            const auto& match = nearest.of (colour);
            literal.nearest = &match.first();
            literal.deltaE = match.deltaE;
            // Equality of the whole value, alpha included, and not a distance of zero.
            literal.exact = match.first().colour.getARGB() == colour.getARGB();
        }

        // Has to come before the loop that makes diagnostics, as erasing shifts the indices they
        // hold. A literal exactly at the limit stays. Dropped ones take no part in the
        // near-duplicate search either.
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
            // A literal gets alpha-trap or exact-name but not both, since the second hangs on the
            // else of the first. alpha-range is tested on its own and can come on top.
            const auto& literal = files[f].literals[l];

            if (literal.alphaLeftOut)
            {
                // literal.nearest was found for the colour as JUCE reads it, with its alpha of 0.
                // The message offers the opaque colour, so that one needs a lookup of its own.
                const auto opaque = literal.colour.withAlpha ((juce::uint8) 0xff);
                const auto& match = nearest.of (opaque);
                const auto nearestOpaque = "(nearest " + nameAsCode (match.first(), literal.qualified) + ", "
                                         + settings.distanceName + " " + CopyFormats::asDistance (match.deltaE) + ")";
                const Fix writeAlpha { literal.fixRange, literal.fixText, "Write the alpha: " + literal.fixText };
                // Empty where fixText has no ff to turn into 00; the transparent fix is then not
                // offered, even if the transparency looks meant.
                const auto transparent = transparentText (literal.fixText);

                Diagnostic d;
                d.rule = Rule::alphaTrap;
                d.file = f;
                d.literal = l;

                // Generated code, or a gradient fading a colour out: the
                // transparency is what was meant, and writing it out keeps it
                if (literal.transparencyMeant && transparent)
                {
                    d.message = "six hex digits: JUCE reads this as " + hex (literal.colour) + ", fully transparent, which looks meant here; "
                              + "write " + *transparent + " to say so, or " + literal.fixText + " for the opaque colour " + nearestOpaque;
                    // The order is the preference: the JSON writer takes the front one as its
                    // single "fix". Here that keeps the colour as it is, and the opaque form comes
                    // second.
                    d.fixes = { { literal.fixRange, *transparent, "Write the alpha 0 out: " + *transparent }, writeAlpha };
                }
                else
                {
                    d.message = "six hex digits: JUCE reads this as " + hex (literal.colour) + ", fully transparent; "
                              + "write " + literal.fixText + " for the opaque colour " + nearestOpaque;
                    d.fixes = { writeAlpha };
                }

                diagnostics.push_back (std::move (d));
            }
            else if (literal.exact && literal.form != ColourLiterals::Form::name && literal.form != ColourLiterals::Form::css)
            {
                // Takes the prefix from the code around it, so the suggested name matches how the
                // file already writes JUCE's names.
                const auto name = nameAsCode (*literal.nearest, literal.qualified);

                Diagnostic d;
                d.rule = Rule::exactName;
                d.file = f;
                d.literal = l;

                // The name alone would lose the computed alpha, which is in
                // the code the fix replaces: said, not fixed
                if (literal.alphaUnknown)
                {
                    d.message = shown (literal) + " is " + name + " but for the alpha: " + name + ".withAlpha (...) says so";
                }
                else
                {
                    d.message = shown (literal) + " is " + name + " exactly";

                    // Where a name cannot stand in that place the diagnostic is still made, but
                    // without a fix.
                    if (literal.nameFits)
                        d.fixes = { { literal.replaceRange, name, "Write " + name } };
                }

                diagnostics.push_back (std::move (d));
            }

            if (literal.alphaOutOfRange)
            {
                Diagnostic d;
                d.rule = Rule::alphaRange;
                d.file = f;
                d.literal = l;
                // Narrows the diagnostic to the alpha, which the writers then give as its position
                // in place of the literal's.
                d.range = literal.alphaRange;
                d.message = alphaRangeMessage (literal);
                diagnostics.push_back (std::move (d));
            }
        }
    }

    // Compares across files, so it waits until the loop over them is done.
    if (settings.nearDuplicates)
        findNearDuplicates (files, settings.duplicateDeltaE, settings.distanceName, diagnostics);

    // Brings the near-duplicates, appended last, to the literals they belong to; ScanFormats pairs
    // literals with diagnostics in one pass and needs this order. The sort is stable, so at one
    // literal alpha-trap or exact-name comes first, then alpha-range, then the near-duplicates in
    // the order of their earlier colours.
    std::stable_sort (diagnostics.begin(), diagnostics.end(), [] (const Diagnostic& a, const Diagnostic& b)
    {
        return a.file != b.file ? a.file < b.file : a.literal < b.literal;
    });

    return diagnostics;
}

} // namespace ScanReport
