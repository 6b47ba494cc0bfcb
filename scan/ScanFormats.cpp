/*
 * Turns the literals and diagnostics of a finished scan into text, JSON lines or a SARIF log on a
 * stream. write picks the writer. The text and JSON writers go through eachLiteral, which pairs
 * the literals with their diagnostics; the SARIF writer goes through the diagnostics alone and
 * looks literals up by index. The diagnostics must be in file and literal order, and each literal
 * must already have its nearest swatch, which is dereferenced without a test. JSON and SARIF are
 * built in a JsonWriter and handed to the stream piece by piece.
 */
#include "scan/ScanFormats.h"

#include "scan/PercentEncoding.h"

#include "colour/CopyFormats.h"

#include "json/JsonWriter.h"

#include "BuildInfo.h"

#include <cmath>

namespace ScanFormats
{
namespace
{

using namespace ScanReport;

// The two words serve compiler-style lines and SARIF's level property alike, so changing one
// changes both outputs.
const char* levelName (Level level)  { return level == Level::warning ? "warning" : "note"; }

std::string place (const File& file, const Range& range)
{
    return file.shown + ":" + std::to_string (range.line) + ":" + std::to_string (range.column);
}

// Where a diagnostic is said: the part of the literal it is about, or all of it
const Range& rangeOf (const File& file, const Diagnostic& d)
{
    // The file must be files[d.file], as the literal's index is looked up in it. The result refers
    // into the diagnostic or the file, so both have to outlive it.
    return d.range ? *d.range : file.literals[d.literal].range;
}

// How the literal is written: "Colour (argb).withAlpha", "ColourScheme::windowBackground"
std::string formOf (const Literal& literal, bool withRole)
{
    // Text output asks for the role here; JSON leaves it out because it has a "role" field of its
    // own.
    return std::string (ColourLiterals::describe (literal.form))
         + (withRole && literal.role != nullptr ? std::string ("::") + literal.role : std::string())
         + (literal.withAlpha ? ".withAlpha" : "");
}

//==============================================================================
// Each literal in order, with the diagnostics said at it (which come sorted
// the same way)
template <typename Visit>
void eachLiteral (const std::vector<File>& files, const std::vector<Diagnostic>& diagnostics, Visit&& visit)
{
    // One cursor runs through the diagnostics and does not go back, so the merge is linear. A
    // diagnostic out of order would stop the cursor, and that one and those after it would be left
    // out of the output.
    size_t next = 0;

    for (size_t f = 0; f < files.size(); ++f)
    {
        for (size_t l = 0; l < files[f].literals.size(); ++l)
        {
            // Pointers into the caller's vector, good for the length of the visit. A literal with
            // no diagnostics is still visited, with an empty list.
            std::vector<const Diagnostic*> said;

            for (; next < diagnostics.size() && diagnostics[next].file == f && diagnostics[next].literal == l; ++next)
                said.push_back (&diagnostics[next]);

            visit (files[f], files[f].literals[l], said);
        }
    }
}

void writeText (const std::vector<File>& files, const std::vector<Diagnostic>& diagnostics, std::ostream& out)
{
    eachLiteral (files, diagnostics, [&out] (const File& file, const Literal& literal, const std::vector<const Diagnostic*>& said)
    {
        // The literal's own line is a note whatever its diagnostics say; their levels stand on the
        // lines that follow.
        std::string line = place (file, literal.range) + ": note: " + CopyFormats::asHexBytes (literal.colour)
                         + (literal.alphaUnknown ? " with a computed alpha" : "") + " (" + formOf (literal, true) + "): ";

        // A computed alpha: the name is of the red, green and blue
        if (literal.exact)
            line += nameAsCode (*literal.nearest, true) + (literal.alphaUnknown ? " but for the alpha" : " exactly");
        else
            line += "nearest " + nameAsCode (*literal.nearest, true) + " " + CopyFormats::asHexBytes (literal.nearest->colour)
                  + ", dE00 " + CopyFormats::asDistance (literal.deltaE);

        out << line << '\n';

        for (const auto* d : said)
        {
            // The position is worked out again for each diagnostic, since alpha-range points at
            // the alpha inside the literal and not at its start.
            const auto& info = infoOf (d->rule);
            out << place (file, rangeOf (file, *d)) << ": " << levelName (info.level) << ": " << d->message << " [" << info.id << "]\n";
        }
    });
}

//==============================================================================
// A range's four numbers, under the names the format gives them, as fields
// of the object being written
void writeRange (JsonWriter& json, const Range& range, const char* line = "line", const char* column = "column",
                 const char* endLine = "endLine", const char* endColumn = "endColumn")
{
    // The caller opens the object before and closes it after, so more fields can follow the range.
    // The default names are those of the JSON lines; SARIF passes its own.
    json.field (line, range.line)
        .field (column, range.column)
        .field (endLine, range.endLine)
        .field (endColumn, range.endColumn);
}

// One line a literal, each handed to the output as soon as it is made
void writeJson (const std::vector<File>& files, const std::vector<Diagnostic>& diagnostics, const Settings& settings, std::ostream& out)
{
    JsonWriter json;

    eachLiteral (files, diagnostics, [&] (const File& file, const Literal& literal, const std::vector<const Diagnostic*>& said)
    {
        // eachLiteral cannot be stopped from here, so once the stream has failed the remaining
        // visits return at once and build nothing.
        if (! out)
            return;

        json.startObject()
            .field ("path", file.shown)
            .field ("line", literal.range.line)
            .field ("column", literal.range.column)
            .field ("endLine", literal.range.endLine)
            .field ("endColumn", literal.range.endColumn)
            .field ("form", formOf (literal, false));

        if (literal.role != nullptr)
            json.field ("role", literal.role);

        json.field ("code", literal.code)
            .field ("colour", CopyFormats::asHexBytes (literal.colour));

        // The colour is the one before the alpha, which is worked out as it runs
        if (literal.alphaUnknown)
            json.field ("alpha", "computed");

        // The distance is rounded to two decimals, 1.23456 to 1.23, so one of 0.004 is written as
        // zero. "exact" is a field of its own because a zero there does not prove the colours
        // equal.
        json.field ("nearest", nameAsCode (*literal.nearest, true))
            .field ("nearestValue", CopyFormats::asHexBytes (literal.nearest->colour))
            .field ("deltaE", std::round (literal.deltaE * 100.0) / 100.0, 2)
            .field ("exact", literal.exact)
            .key ("diagnostics").startArray();

        for (const auto* d : said)
        {
            json.startObject()
                .field ("rule", infoOf (d->rule).id)
                .field ("level", levelName (infoOf (d->rule).level))
                .field ("message", d->message);

            if (d->range)
                writeRange (json, *d->range);

            // The preferred fix as "fix", as ever; where there are others,
            // all of them in "fixes", the preferred first
            if (! d->fixes.empty())
            {
                // The object is opened inside the argument, so the range's fields land in "fix"
                // and "text" joins them before it closes.
                writeRange (json.key ("fix").startObject(), d->fixes.front().range);
                json.field ("text", d->fixes.front().text).endObject();
            }

            if (d->fixes.size() > 1)
            {
                json.key ("fixes").startArray();

                for (const auto& fix : d->fixes)
                {
                    writeRange (json.startObject(), fix.range);
                    json.field ("text", fix.text)
                        .field ("description", fix.description)
                        .endObject();
                }

                json.endArray();
            }

            if (d->other)
            {
                // The pair holds a file index and a literal index into that file. The path is
                // written too, as the other literal may be in a different file.
                const auto& otherFile = files[d->other->first];
                writeRange (json.key ("other").startObject(), otherFile.literals[d->other->second].range);
                json.field ("path", otherFile.shown).endObject();
            }

            json.endObject();
        }

        json.endArray();

        // Repeated on each line, since a reader may take one line without the rest.
        if (! settings.juceVersion.empty())
            json.field ("juceVersion", settings.juceVersion);

        json.endObject();
        // The newline goes straight to the stream, after the finished object, which keeps the
        // output at one object a line. The writer is then cleared for the next literal to start a
        // new root object.
        json.writeTo (out);
        out << '\n';
        json.clear();
    });
}

//==============================================================================
JsonWriter& writeMessage (JsonWriter& json, const char* name, std::string_view text)
{
    // SARIF wraps its prose in an object with a "text" property. The same shape serves messages,
    // descriptions and a fix's inserted content, and the writer is returned so that calls can be
    // chained.
    return json.key (name).startObject().field ("text", text).endObject();
}

// Adds to a location object the caller has opened, and leaves it open: a related location still
// gets its id and message after this.
void writeLocation (JsonWriter& json, const File& file, const Range& range)
{
    json.key ("physicalLocation").startObject()
        .key ("artifactLocation").startObject()
        .field ("uri", uriOf (file.shown))
        .endObject()
        .key ("region").startObject();

    writeRange (json, range, "startLine", "startColumn", "endLine", "endColumn");
    json.endObject().endObject();
}

void writeSarifRules (JsonWriter& json)
{
    // The order of this array matters: a result's ruleIndex is the rule's enum value, so the
    // entries must follow the order of the Rule enum.
    json.key ("rules").startArray();

    for (const auto& info : rules())
    {
        json.startObject()
            .field ("id", info.id)
            .field ("name", info.name);

        writeMessage (json, "shortDescription", info.summary);
        writeMessage (json, "fullDescription", info.explanation);

        // The explanation is given as plain text and as markdown, so whatever is written in it has
        // to read well as both.
        json.key ("help").startObject()
            .field ("text", info.explanation)
            .field ("markdown", info.explanation)
            .endObject()
            .key ("defaultConfiguration").startObject()
            .field ("level", levelName (info.level))
            .endObject()
            .endObject();
    }

    json.endArray();
}

void writeSarifResult (JsonWriter& json, const std::vector<File>& files, const Diagnostic& d)
{
    const auto& file = files[d.file];
    const auto& info = infoOf (d.rule);

    // ruleIndex points into the array from writeSarifRules: nearDuplicate is the third enumerator,
    // so its results carry 2.
    json.startObject()
        .field ("ruleId", info.id)
        .field ("ruleIndex", (int) d.rule)
        .field ("level", levelName (info.level));

    writeMessage (json, "message", d.message);

    json.key ("locations").startArray().startObject();
    writeLocation (json, file, rangeOf (file, d));
    json.endObject().endArray();

    if (d.other)
    {
        // The earlier literal of a near-duplicate pair. The id and message are written before the
        // object closes, beside the physicalLocation.
        json.key ("relatedLocations").startArray().startObject();
        writeLocation (json, files[d.other->first], files[d.other->first].literals[d.other->second].range);
        json.field ("id", 0);
        writeMessage (json, "message", "the other colour");
        json.endObject().endArray();
    }

    // Alternatives, the preferred first: a tool applies one of them
    if (! d.fixes.empty())
    {
        json.key ("fixes").startArray();

        for (const auto& fix : d.fixes)
        {
            json.startObject();
            writeMessage (json, "description", fix.description);

            // A fix is one change to one file with one replacement in it. The URI is that of the
            // diagnostic's own file, so a fix cannot reach into the file of the other literal.
            json.key ("artifactChanges").startArray().startObject()
                .key ("artifactLocation").startObject()
                .field ("uri", uriOf (file.shown))
                .endObject()
                .key ("replacements").startArray().startObject()
                .key ("deletedRegion").startObject();

            writeRange (json, fix.range, "startLine", "startColumn", "endLine", "endColumn");
            // Closes deletedRegion first, because insertedContent is its sibling within the
            // replacement and not a part of it.
            json.endObject();
            writeMessage (json, "insertedContent", fix.text);

            json.endObject().endArray()      // the replacement
                .endObject().endArray()      // the change
                .endObject();                // the fix
        }

        json.endArray();
    }

    json.endObject();
}

// One log: the tool and its rules first, then each result handed to the
// output as it is made, so that the text is never held whole
void writeSarif (const std::vector<File>& files, const std::vector<Diagnostic>& diagnostics, const Settings& settings, std::ostream& out)
{
    // One writer lives for the whole log, as the arrays opened at the top are closed after the
    // last result.
    JsonWriter json (JsonWriter::Layout::indented);

    json.startObject()
        .field ("$schema", "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json")
        .field ("version", "2.1.0")
        .key ("runs").startArray().startObject()
        .key ("tool").startObject()
        .key ("driver").startObject()
        .field ("name", BuildInfo::productName)
        .field ("version", BuildInfo::version)
        .field ("informationUri", BuildInfo::authorUrl);

    writeSarifRules (json);

    // Range counts its columns in UTF-16 code units, and columnKind tells the reader so. The two
    // have to change together, or columns after non-ASCII text would be misplaced.
    json.endObject().endObject()        // the driver, the tool
        .field ("columnKind", "utf16CodeUnits");

    // The JUCE whose overloads the calls were read by: the run's, not the tool's
    if (! settings.juceVersion.empty())
        json.key ("properties").startObject()
            .field ("juceVersion", settings.juceVersion)
            .endObject();

    json.key ("results").startArray();

    for (const auto& d : diagnostics)
    {
        // Stopping here leaves the log's arrays and objects unclosed, which costs nothing as the
        // stream takes no more output.
        if (! out)
            return;

        writeSarifResult (json, files, d);
        // Unlike writeJson there is no clear() after this: the results array is still open and the
        // next result continues it.
        json.writeTo (out);
    }

    json.endArray()
        .endObject().endArray()         // the run
        .endObject();

    // Sends the closing brackets. With no diagnostics this is the one write, and the log holds the
    // rules and an empty results array.
    json.writeTo (out);
    out << '\n';
}

} // namespace

//==============================================================================
std::string uriOf (const std::string& shownPath)
{
    auto path = shownPath;

    // Done before the tests below, which look for forward slashes alone.
    for (auto& c : path)
        if (c == '\\')
            c = '/';

    std::string prefix;
    // A drive letter, a colon and a slash: "C:\src" counts once its backslash is turned, while
    // "C:src" is relative to the drive's current directory and does not.
    const bool windowsAbsolute = path.size() > 2 && std::isalpha ((unsigned char) path[0]) && path[1] == ':' && path[2] == '/';

    if (windowsAbsolute)
        prefix = "file:///";
    else if (! path.empty() && path[0] == '/')
        prefix = "file://";

    // Relative paths lose each leading "./", so "././a.cpp" gives "a.cpp". An absolute path has a
    // prefix by now and is left alone.
    while (prefix.empty() && path.rfind ("./", 0) == 0)
        path.erase (0, 2);

    std::string uri = prefix;

    // The test says which characters may stand as they are. A colon passes just as the drive's, at
    // index 1: in a relative path such as "a:b.cpp" it would make "a" look like a URI scheme. The
    // percent sign is not in the list, so one in a file name is not mistaken for the start of an
    // escape.
    appendPercentEncoded (uri, path, [windowsAbsolute] (unsigned char c, size_t i)
    {
        return std::isalnum (c) || std::string_view ("-._~/!$&'()*+,;=@").find ((char) c) != std::string_view::npos
            || (c == ':' && windowsAbsolute && i == 1);
    });

    return uri;
}

// The files and diagnostics must come from the same ScanReport::apply call: the diagnostics hold
// indices into these vectors, and apply may have erased literals before it set them.
void write (Format format, const std::vector<ScanReport::File>& files,
            const std::vector<ScanReport::Diagnostic>& diagnostics, std::ostream& out,
            const ScanReport::Settings& settings)
{
    switch (format)
    {
        case Format::text:  writeText (files, diagnostics, out); break;
        case Format::json:  writeJson (files, diagnostics, settings, out); break;
        case Format::sarif: writeSarif (files, diagnostics, settings, out); break;
    }
}

} // namespace ScanFormats
