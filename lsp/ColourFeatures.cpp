/*
 * Turns one scan of a document's text into the JSON a language server answers with. analyse()
 * comes first: it fills an Analysis, and the other answers are read from that without scanning
 * again. A scan's ranges count lines and columns from 1 and the protocol's from 0, so one is
 * subtracted on the way out and readRange() adds it back on the way in. A diagnostic names its
 * literal by index into file.literals, so the order of that vector has to stay as analyse() left
 * it.
 */
#include "lsp/ColourFeatures.h"

#include "lsp/JsonMessage.h"
#include "scan/SourceScan.h"

#include "colour/CopyFormats.h"
#include "colour/NearestColour.h"

#include <algorithm>
#include <cmath>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace ColourFeatures
{
namespace
{

juce::String utf8 (const std::string& text)  { return juce::String::fromUTF8 (text.data(), (int) text.size()); }

// Editors show hovers and diagnostics side by side: one way of writing the distance in both
const juce::String deltaEName = juce::String::fromUTF8 ("\xce\x94" "E\xe2\x82\x80\xe2\x82\x80");

// The names of the fields written for every colour, each an Identifier made
// once: making one looks its text up in JUCE's string pool, under a lock
struct Names
{
    const juce::Identifier start { "start" }, end { "end" }, line { "line" }, character { "character" };
};

// Made at the first call and kept until the program ends; C++ makes the initialising of a local
// static happen once even when threads race to it.
const Names& names()
{
    static const Names made;
    return made;
}

using JsonMessage::object;

juce::var position (int line, int column)
{
    return object ({ { names().line, line - 1 }, { names().character, column - 1 } });
}

bool before (int line, int column, int otherLine, int otherColumn)
{
    return line < otherLine || (line == otherLine && column < otherColumn);
}

// Ranges that only touch count as overlapping, so a cursor just after a literal still finds it.
// With a literal from column 5 to 10, an empty range at column 10 overlaps it and one at column 11
// does not.
bool overlaps (const ScanReport::Range& a, const ScanReport::Range& b)
{
    return ! before (a.endLine, a.endColumn, b.line, b.column) && ! before (b.endLine, b.endColumn, a.line, a.column);
}

// Editors ask for fixes where the cursor is, anywhere on the line
bool sharesALine (const ScanReport::Range& a, const ScanReport::Range& b)
{
    return a.line <= b.endLine && b.line <= a.endLine;
}

// Where a name or another form could stand in place of the literal
ScanReport::Range replaceRangeOf (const ScanReport::Literal& literal)
{
    return literal.replaceRange;
}

// The first literal in the file's order wins where a range touches two of them. The pointer is
// into the analysis, so it lasts only as long as that does; null means the range touches no
// literal.
const ScanReport::Literal* literalAt (const Analysis& analysis, const ScanReport::Range& range)
{
    for (const auto& literal : analysis.file.literals)
        if (overlaps (replaceRangeOf (literal), range))
            return &literal;

    return nullptr;
}

juce::var textEdit (const ScanReport::Range& range, const std::string& text)
{
    return object ({ { "range", rangeOf (range) }, { "newText", utf8 (text) } });
}

juce::String hexOf (juce::Colour colour)  { return CopyFormats::asHex (colour); }

// Where a diagnostic is said: the part of the literal it is about, or all of it
const ScanReport::Range& rangeOf (const Analysis& analysis, const ScanReport::Diagnostic& d)
{
    // The reference is into the diagnostic or the analysis, so both have to outlive its use.
    return d.range ? *d.range : analysis.file.literals[d.literal].range;
}

} // namespace

//==============================================================================
juce::var rangeOf (const ScanReport::Range& range)
{
    return object ({ { names().start, position (range.line, range.column) }, { names().end, position (range.endLine, range.endColumn) } });
}

// Nothing comes back unless all four numbers are there as integers in range. A missing field reads
// as a void var, which is not an integer, so it is refused along with text and fractions.
std::optional<ScanReport::Range> readRange (const juce::var& range)
{
    const auto start = range["start"], end = range["end"];

    // The upper limit leaves room for the 1 added below, and keeps a 64-bit value from being cut
    // short by the cast to int.
    for (const auto& p : { start["line"], start["character"], end["line"], end["character"] })
        if (! (p.isInt() || p.isInt64()) || (juce::int64) p < 0 || (juce::int64) p > 0x3fffffff)
            return std::nullopt;

    return ScanReport::Range { (int) start["line"] + 1, (int) start["character"] + 1, (int) end["line"] + 1, (int) end["character"] + 1 };
}

Analysis analyse (const std::string& text, SourcePositions::Unit unit, Reusables& reusables,
                  std::optional<CppTokens::Edit> sinceLastAnalysis)
{
    Analysis analysis;
    analysis.text = text;

    SourceScan::scan (text, reusables.workspace, analysis.file, unit, sinceLastAnalysis, maxLiterals, &analysis.literalsFound);

    // apply() works on a list of files, so this one is moved into a list of its own and moved back
    // afterwards. Until then analysis.file is only a moved-from shell, and nothing may read its
    // literals.
    std::vector<ScanReport::File> files { std::move (analysis.file) };
    // Near-duplicates are a whole tree's question: --scan's
    ScanReport::Settings settings;
    settings.nearDuplicates = false;
    settings.distanceName = deltaEName.toStdString();
    // The cache outlives this call, so colours met in an earlier analysis need no second search.
    analysis.diagnostics = ScanReport::apply (files, settings, &reusables.nearest);
    analysis.file = std::move (files.front());

    // A document that writes Colour without juce:: gets its names so too
    int qualified = 0, bare = 0;

    // CSS text is left out of the count, as it has no C++ prefix to write or omit.
    for (const auto& literal : analysis.file.literals)
        if (literal.form != ColourLiterals::Form::css)
            (literal.qualified ? qualified : bare) += 1;

    // A tie goes to juce::, and so does a document with no colours in code (0 against 0). Two
    // qualified and three bare make it false.
    analysis.usesJucePrefix = qualified >= bare;
    return analysis;
}

std::string documentColours (const Analysis& analysis)
{
    // RapidJSON's writer, not JUCE vars: making and freeing five objects a
    // colour cost more than finding the colours again after an edit
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer (buffer);
    writer.SetMaxDecimalPlaces (6);     // a channel to well within 1/255

    const auto writePosition = [&writer] (int line, int column)
    {
        writer.StartObject();
        writer.Key ("line");
        writer.Int (line - 1);
        writer.Key ("character");
        writer.Int (column - 1);
        writer.EndObject();
    };

    writer.StartArray();

    for (const auto& literal : analysis.file.literals)
    {
        // The range colourPresentations() looks literals up by, so that when the editor sends it
        // back with a picked colour the same literal is found.
        const auto range = replaceRangeOf (literal);
        const auto colour = literal.colour;

        writer.StartObject();
        writer.Key ("range");
        writer.StartObject();
        writer.Key ("start");
        writePosition (range.line, range.column);
        writer.Key ("end");
        writePosition (range.endLine, range.endColumn);
        writer.EndObject();

        writer.Key ("color");
        writer.StartObject();

        for (const auto& [name, value] : { std::pair { "red", colour.getFloatRed() }, { "green", colour.getFloatGreen() },
                                           { "blue", colour.getFloatBlue() }, { "alpha", colour.getFloatAlpha() } })
        {
            writer.Key (name);
            writer.Double (value);
        }

        writer.EndObject();
        writer.EndObject();
    }

    writer.EndArray();
    return { buffer.GetString(), buffer.GetSize() };
}

juce::var colourPresentations (const Analysis& analysis, juce::Colour colour, const juce::var& rangeJson)
{
    juce::Array<juce::var> result;
    const auto range = readRange (rangeJson);

    if (! range)
        return result;

    // No literal may be there, if the text has changed or the editor asks about another place. The
    // colour is then written as code, with the prefix the document mostly uses.
    const auto* literal = literalAt (analysis, *range);
    const auto qualified = literal != nullptr && literal->form != ColourLiterals::Form::css ? literal->qualified
                                                                                             : analysis.usesJucePrefix;
    const std::string prefix = qualified ? "juce::" : "";
    std::vector<std::string> forms;

    if (literal != nullptr && literal->form == ColourLiterals::Form::css)
    {
        // Inside a string only CSS text belongs
        forms.push_back (CopyFormats::asWeb (colour).toStdString());
    }
    else
    {
        // The name only where it is exactly this colour: a near one would
        // change the colour without saying so
        for (const auto& swatch : ColourCatalogue::getSwatches())
            if (swatch.colour.getARGB() == colour.getARGB())
            {
                // The first swatch with this ARGB value is the only one offered, even if the
                // catalogue has a second name for it.
                forms.push_back (ScanReport::nameAsCode (swatch, qualified));
                break;
            }

        const auto r = std::to_string (colour.getRed()), g = std::to_string (colour.getGreen()), b = std::to_string (colour.getBlue());
        forms.push_back (prefix + "Colour (" + CopyFormats::asHexBytes (colour) + ")");

        // fromRGB takes no alpha and makes an opaque colour, so it is offered only where that
        // loses nothing. Red 16, green 32, blue 48 gives fromRGB (16, 32, 48) when opaque, and
        // fromRGBA (16, 32, 48, 128) at alpha 128.
        if (colour.isOpaque())
            forms.push_back (prefix + "Colour::fromRGB (" + r + ", " + g + ", " + b + ")");
        else
            forms.push_back (prefix + "Colour::fromRGBA (" + r + ", " + g + ", " + b + ", " + std::to_string (colour.getAlpha()) + ")");
    }

    // The edit covers the range the editor sent, not the literal's own, so the text replaced is
    // what the editor asked about.
    for (const auto& form : forms)
        result.add (object ({ { "label", utf8 (form) }, { "textEdit", textEdit (*range, form) } }));

    return result;
}

juce::var hover (const Analysis& analysis, SourcePositions::Position at)
{
    // An empty range at the cursor, moved to the scan's counting from 1. As touching is enough for
    // overlaps(), hovering at either edge of a literal answers too.
    const ScanReport::Range point { at.line + 1, at.column + 1, at.line + 1, at.column + 1 };

    for (size_t l = 0; l < analysis.file.literals.size(); ++l)
    {
        const auto& literal = analysis.file.literals[l];

        if (! overlaps (literal.range, point))
            continue;

        // A computed alpha: the names are of the red, green and blue
        const auto matches = NearestColour::find (ScanReport::comparedColour (literal), 3);
        juce::String text;
        text << "**" << hexOf (literal.colour) << "** as JUCE reads `" << utf8 (literal.code) << "`";

        if (literal.role != nullptr)
            text << ", the ColourScheme's `" << literal.role << "`";

        // The editor's swatch shows the colour before it
        if (literal.alphaUnknown)
            text << " with a computed alpha (shown at " << (int) literal.colour.getAlpha() << " of 255, the alpha it has before that)";

        // The trap's diagnostic already says it is transparent, and editors
        // show it beside this: said once
        const auto trapped = std::any_of (analysis.diagnostics.begin(), analysis.diagnostics.end(), [l] (const auto& d)
        {
            return d.literal == l && d.rule == ScanReport::Rule::alphaTrap;
        });

        if (literal.colour.getAlpha() == 0 && ! trapped && ! literal.alphaUnknown)
            text << " (alpha 0: fully transparent)";

        // Names are written with juce:: here whatever the document does, unlike in
        // colourPresentations(). An exact match says so in words in place of a distance.
        text << "\n\nNearest JUCE colour: `" << utf8 (ScanReport::nameAsCode (matches.front().first(), true)) << "` ("
             << hexOf (matches.front().first().colour) << "), "
             << (literal.exact ? juce::String (literal.alphaUnknown ? "exactly but for the alpha" : "exactly")
                               : (deltaEName + " ") + CopyFormats::asDistance (matches.front().deltaE));

        if (matches.size() > 1)
        {
            text << "\n\nThen: ";

            for (size_t i = 1; i < matches.size(); ++i)
                text << (i > 1 ? ", " : "") << "`" << utf8 (ScanReport::nameAsCode (matches[i].first(), true)) << "` ("
                     << (deltaEName + " ") << CopyFormats::asDistance (matches[i].deltaE) << ")";
        }

        return object ({ { "contents", object ({ { "kind", "markdown" }, { "value", text } }) },
                         { "range", rangeOf (literal.range) } });
    }

    return {};
}

// Findings below a warning are not published, though codeActions() still offers their fixes.
juce::var diagnostics (const Analysis& analysis)
{
    juce::Array<juce::var> result;

    for (const auto& d : analysis.diagnostics)
    {
        const auto& info = ScanReport::infoOf (d.rule);

        if (info.level != ScanReport::Level::warning)
            continue;

        // The inner rangeOf picks the part of the literal the finding is about; the outer one
        // turns it into the protocol's JSON. Severity 2 is the protocol's Warning.
        result.add (object ({ { "range", rangeOf (rangeOf (analysis, d)) },
                              { "severity", 2 },
                              { "code", info.id },
                              { "source", "tintora" },
                              { "message", utf8 (d.message) } }));
    }

    return result;
}

namespace
{

// Equal at both ends, where overlaps() is content with touching: it tells which published warning
// a diagnostic became.
bool sameRange (const ScanReport::Range& a, const ScanReport::Range& b)
{
    return a.line == b.line && a.column == b.column && a.endLine == b.endLine && a.endColumn == b.endColumn;
}

} // namespace

juce::var codeActions (const Analysis& analysis, const juce::String& uri, const juce::var& rangeJson)
{
    juce::Array<juce::var> result;
    const auto range = readRange (rangeJson);

    if (! range)
        return result;

    // Made by the same function that makes the published list, so an action carries its warning
    // with the same range, code and message the editor was given.
    const auto published = diagnostics (analysis);

    for (const auto& d : analysis.diagnostics)
    {
        const auto& literal = analysis.file.literals[d.literal];

        if (d.fixes.empty() || ! sharesALine (literal.range, *range))
            continue;

        const auto warning = ScanReport::infoOf (d.rule).level == ScanReport::Level::warning;

        // The warning they mend, as published
        juce::var mended;

        // Published warnings hold no index back to their diagnostic, so they are matched by range
        // and rule id. readRange() brings the JSON back to counting from 1 for the comparison.
        if (warning)
            for (const auto& p : *published.getArray())
                if (const auto r = readRange (p["range"]); r && sameRange (*r, rangeOf (analysis, d)) && p["code"] == juce::var (ScanReport::infoOf (d.rule).id))
                    mended = juce::Array<juce::var> { p };

        // Each way to mend it; a warning's first is the one to prefer
        for (size_t i = 0; i < d.fixes.size(); ++i)
        {
            const auto& fix = d.fixes[i];

            juce::DynamicObject::Ptr changes (new juce::DynamicObject());
            // Each action holds one edit to one document, so the fixes of a diagnostic are
            // alternatives and choosing one applies none of the others.
            changes->setProperty (uri, juce::Array<juce::var> { textEdit (fix.range, fix.text) });

            juce::DynamicObject::Ptr action (new juce::DynamicObject());
            action->setProperty ("title", utf8 (fix.description));
            action->setProperty ("kind", "quickfix");
            // A warning with two fixes marks the first true and the second false; a finding of
            // another level marks none.
            action->setProperty ("isPreferred", warning && i == 0);
            action->setProperty ("edit", object ({ { "changes", changes.get() } }));

            if (! mended.isVoid())
                action->setProperty ("diagnostics", mended);

            result.add (action.get());
        }
    }

    return result;
}

} // namespace ColourFeatures
