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

const char* levelName (Level level)  { return level == Level::warning ? "warning" : "note"; }

std::string place (const File& file, const Range& range)
{
    return file.shown + ":" + std::to_string (range.line) + ":" + std::to_string (range.column);
}

//==============================================================================
// Each literal in order, with the diagnostics said at it (which come sorted
// the same way)
template <typename Visit>
void eachLiteral (const std::vector<File>& files, const std::vector<Diagnostic>& diagnostics, Visit&& visit)
{
    size_t next = 0;

    for (size_t f = 0; f < files.size(); ++f)
    {
        for (size_t l = 0; l < files[f].literals.size(); ++l)
        {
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
        std::string line = place (file, literal.range) + ": note: " + CopyFormats::asHexBytes (literal.colour)
                         + " (" + ColourLiterals::describe (literal.form) + (literal.withAlpha ? ".withAlpha" : "") + "): ";

        if (literal.exact)
            line += nameAsCode (*literal.nearest, true) + " exactly";
        else
            line += "nearest " + nameAsCode (*literal.nearest, true) + " " + CopyFormats::asHexBytes (literal.nearest->colour)
                  + ", dE00 " + CopyFormats::asDistance (literal.deltaE);

        out << line << '\n';

        for (const auto* d : said)
        {
            const auto& info = infoOf (d->rule);
            out << place (file, literal.range) << ": " << levelName (info.level) << ": " << d->message << " [" << info.id << "]\n";
        }
    });
}

//==============================================================================
// A range's four numbers, under the names the format gives them, as fields
// of the object being written
void writeRange (JsonWriter& json, const Range& range, const char* line = "line", const char* column = "column",
                 const char* endLine = "endLine", const char* endColumn = "endColumn")
{
    json.field (line, range.line)
        .field (column, range.column)
        .field (endLine, range.endLine)
        .field (endColumn, range.endColumn);
}

// One line a literal, each handed to the output as soon as it is made
void writeJson (const std::vector<File>& files, const std::vector<Diagnostic>& diagnostics, std::ostream& out)
{
    JsonWriter json;

    eachLiteral (files, diagnostics, [&] (const File& file, const Literal& literal, const std::vector<const Diagnostic*>& said)
    {
        if (! out)
            return;

        json.startObject()
            .field ("path", file.shown)
            .field ("line", literal.range.line)
            .field ("column", literal.range.column)
            .field ("endLine", literal.range.endLine)
            .field ("endColumn", literal.range.endColumn)
            .field ("form", std::string (ColourLiterals::describe (literal.form)) + (literal.withAlpha ? ".withAlpha" : ""))
            .field ("code", literal.code)
            .field ("colour", CopyFormats::asHexBytes (literal.colour))
            .field ("nearest", nameAsCode (*literal.nearest, true))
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

            if (d->fixRange)
            {
                writeRange (json.key ("fix").startObject(), *d->fixRange);
                json.field ("text", d->fixText).endObject();
            }

            if (d->other)
            {
                const auto& otherFile = files[d->other->first];
                writeRange (json.key ("other").startObject(), otherFile.literals[d->other->second].range);
                json.field ("path", otherFile.shown).endObject();
            }

            json.endObject();
        }

        json.endArray().endObject();
        json.writeTo (out);
        out << '\n';
        json.clear();
    });
}

//==============================================================================
JsonWriter& writeMessage (JsonWriter& json, const char* name, std::string_view text)
{
    return json.key (name).startObject().field ("text", text).endObject();
}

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
    json.key ("rules").startArray();

    for (const auto& info : rules())
    {
        json.startObject()
            .field ("id", info.id)
            .field ("name", info.name);

        writeMessage (json, "shortDescription", info.summary);
        writeMessage (json, "fullDescription", info.explanation);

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
    const auto& literal = file.literals[d.literal];
    const auto& info = infoOf (d.rule);

    json.startObject()
        .field ("ruleId", info.id)
        .field ("ruleIndex", (int) d.rule)
        .field ("level", levelName (info.level));

    writeMessage (json, "message", d.message);

    json.key ("locations").startArray().startObject();
    writeLocation (json, file, literal.range);
    json.endObject().endArray();

    if (d.other)
    {
        json.key ("relatedLocations").startArray().startObject();
        writeLocation (json, files[d.other->first], files[d.other->first].literals[d.other->second].range);
        json.field ("id", 0);
        writeMessage (json, "message", "the other colour");
        json.endObject().endArray();
    }

    if (d.fixRange)
    {
        json.key ("fixes").startArray().startObject();
        writeMessage (json, "description", d.fixDescription);

        json.key ("artifactChanges").startArray().startObject()
            .key ("artifactLocation").startObject()
            .field ("uri", uriOf (file.shown))
            .endObject()
            .key ("replacements").startArray().startObject()
            .key ("deletedRegion").startObject();

        writeRange (json, *d.fixRange, "startLine", "startColumn", "endLine", "endColumn");
        json.endObject();
        writeMessage (json, "insertedContent", d.fixText);

        json.endObject().endArray()      // the replacement
            .endObject().endArray()      // the change
            .endObject().endArray();     // the fix
    }

    json.endObject();
}

// One log: the tool and its rules first, then each result handed to the
// output as it is made, so that the text is never held whole
void writeSarif (const std::vector<File>& files, const std::vector<Diagnostic>& diagnostics, std::ostream& out)
{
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

    json.endObject().endObject()        // the driver, the tool
        .field ("columnKind", "utf16CodeUnits")
        .key ("results").startArray();

    for (const auto& d : diagnostics)
    {
        if (! out)
            return;

        writeSarifResult (json, files, d);
        json.writeTo (out);
    }

    json.endArray()
        .endObject().endArray()         // the run
        .endObject();

    json.writeTo (out);
    out << '\n';
}

} // namespace

//==============================================================================
std::string uriOf (const std::string& shownPath)
{
    auto path = shownPath;

    for (auto& c : path)
        if (c == '\\')
            c = '/';

    std::string prefix;
    const bool windowsAbsolute = path.size() > 2 && std::isalpha ((unsigned char) path[0]) && path[1] == ':' && path[2] == '/';

    if (windowsAbsolute)
        prefix = "file:///";
    else if (! path.empty() && path[0] == '/')
        prefix = "file://";

    while (prefix.empty() && path.rfind ("./", 0) == 0)
        path.erase (0, 2);

    std::string uri = prefix;

    appendPercentEncoded (uri, path, [windowsAbsolute] (unsigned char c, size_t i)
    {
        return std::isalnum (c) || std::string_view ("-._~/!$&'()*+,;=@").find ((char) c) != std::string_view::npos
            || (c == ':' && windowsAbsolute && i == 1);
    });

    return uri;
}

void write (Format format, const std::vector<ScanReport::File>& files,
            const std::vector<ScanReport::Diagnostic>& diagnostics, std::ostream& out)
{
    switch (format)
    {
        case Format::text:  writeText (files, diagnostics, out); break;
        case Format::json:  writeJson (files, diagnostics, out); break;
        case Format::sarif: writeSarif (files, diagnostics, out); break;
    }
}

} // namespace ScanFormats
