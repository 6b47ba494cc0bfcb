#include "scan/ScanFormats.h"

#include "scan/PercentEncoding.h"

#include "colour/CopyFormats.h"

#include "BuildInfo.h"

#include <cmath>

namespace ScanFormats
{
namespace
{

using namespace ScanReport;

const char* levelName (Level level)  { return level == Level::warning ? "warning" : "note"; }

juce::String utf8 (const std::string& text)  { return juce::String::fromUTF8 (text.data(), (int) text.size()); }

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
// A range as an object, under the names the format gives its four numbers
juce::var rangeObject (const Range& range, const char* line = "line", const char* column = "column",
                       const char* endLine = "endLine", const char* endColumn = "endColumn")
{
    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    object->setProperty (line, range.line);
    object->setProperty (column, range.column);
    object->setProperty (endLine, range.endLine);
    object->setProperty (endColumn, range.endColumn);
    return object.get();
}

void writeJson (const std::vector<File>& files, const std::vector<Diagnostic>& diagnostics, std::ostream& out)
{
    eachLiteral (files, diagnostics, [&] (const File& file, const Literal& literal, const std::vector<const Diagnostic*>& said)
    {
        juce::DynamicObject::Ptr object (new juce::DynamicObject());
        object->setProperty ("path", utf8 (file.shown));
        object->setProperty ("line", literal.range.line);
        object->setProperty ("column", literal.range.column);
        object->setProperty ("endLine", literal.range.endLine);
        object->setProperty ("endColumn", literal.range.endColumn);
        object->setProperty ("form", juce::String (ColourLiterals::describe (literal.form)) + (literal.withAlpha ? ".withAlpha" : ""));
        object->setProperty ("code", utf8 (literal.code));
        object->setProperty ("colour", CopyFormats::asHex (literal.colour));
        object->setProperty ("nearest", utf8 (nameAsCode (*literal.nearest, true)));
        object->setProperty ("nearestValue", CopyFormats::asHex (literal.nearest->colour));
        object->setProperty ("deltaE", std::round (literal.deltaE * 100.0) / 100.0);
        object->setProperty ("exact", literal.exact);

        juce::Array<juce::var> diagnosticObjects;

        for (const auto* d : said)
        {
            juce::DynamicObject::Ptr diagnostic (new juce::DynamicObject());
            diagnostic->setProperty ("rule", infoOf (d->rule).id);
            diagnostic->setProperty ("level", levelName (infoOf (d->rule).level));
            diagnostic->setProperty ("message", utf8 (d->message));

            if (d->fixRange)
            {
                auto fix = rangeObject (*d->fixRange);
                fix.getDynamicObject()->setProperty ("text", utf8 (d->fixText));
                diagnostic->setProperty ("fix", fix);
            }

            if (d->other)
            {
                const auto& otherFile = files[d->other->first];
                auto related = rangeObject (otherFile.literals[d->other->second].range);
                related.getDynamicObject()->setProperty ("path", utf8 (otherFile.shown));
                diagnostic->setProperty ("other", related);
            }

            diagnosticObjects.add (diagnostic.get());
        }

        object->setProperty ("diagnostics", diagnosticObjects);
        out << juce::JSON::toString (object.get(), true, 2) << '\n';
    });
}

//==============================================================================
juce::var text (const std::string& value)
{
    juce::DynamicObject::Ptr message (new juce::DynamicObject());
    message->setProperty ("text", utf8 (value));
    return message.get();
}

juce::var region (const Range& range)
{
    return rangeObject (range, "startLine", "startColumn", "endLine", "endColumn");
}

juce::var location (const File& file, const Range& range)
{
    juce::DynamicObject::Ptr artifact (new juce::DynamicObject());
    artifact->setProperty ("uri", utf8 (uriOf (file.shown)));

    juce::DynamicObject::Ptr physical (new juce::DynamicObject());
    physical->setProperty ("artifactLocation", artifact.get());
    physical->setProperty ("region", region (range));

    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    object->setProperty ("physicalLocation", physical.get());
    return object.get();
}

juce::var sarifRules()
{
    juce::Array<juce::var> list;

    for (const auto& info : rules())
    {
        juce::DynamicObject::Ptr configuration (new juce::DynamicObject());
        configuration->setProperty ("level", levelName (info.level));

        juce::DynamicObject::Ptr help (new juce::DynamicObject());
        help->setProperty ("text", info.explanation);
        help->setProperty ("markdown", info.explanation);

        juce::DynamicObject::Ptr rule (new juce::DynamicObject());
        rule->setProperty ("id", info.id);
        rule->setProperty ("name", info.name);
        rule->setProperty ("shortDescription", text (info.summary));
        rule->setProperty ("fullDescription", text (info.explanation));
        rule->setProperty ("help", help.get());
        rule->setProperty ("defaultConfiguration", configuration.get());
        list.add (rule.get());
    }

    return list;
}

void writeSarif (const std::vector<File>& files, const std::vector<Diagnostic>& diagnostics, std::ostream& out)
{
    juce::Array<juce::var> results;

    for (const auto& d : diagnostics)
    {
        const auto& file = files[d.file];
        const auto& literal = file.literals[d.literal];
        const auto& info = infoOf (d.rule);

        juce::DynamicObject::Ptr result (new juce::DynamicObject());
        result->setProperty ("ruleId", info.id);
        result->setProperty ("ruleIndex", (int) d.rule);
        result->setProperty ("level", levelName (info.level));
        result->setProperty ("message", text (d.message));
        result->setProperty ("locations", juce::Array<juce::var> { location (file, literal.range) });

        if (d.other)
        {
            auto related = location (files[d.other->first], files[d.other->first].literals[d.other->second].range);
            related.getDynamicObject()->setProperty ("id", 0);
            related.getDynamicObject()->setProperty ("message", text ("the other colour"));
            result->setProperty ("relatedLocations", juce::Array<juce::var> { related });
        }

        if (d.fixRange)
        {
            juce::DynamicObject::Ptr replacement (new juce::DynamicObject());
            replacement->setProperty ("deletedRegion", region (*d.fixRange));
            replacement->setProperty ("insertedContent", text (d.fixText));

            juce::DynamicObject::Ptr artifact (new juce::DynamicObject());
            artifact->setProperty ("uri", utf8 (uriOf (file.shown)));

            juce::DynamicObject::Ptr change (new juce::DynamicObject());
            change->setProperty ("artifactLocation", artifact.get());
            change->setProperty ("replacements", juce::Array<juce::var> { replacement.get() });

            juce::DynamicObject::Ptr fix (new juce::DynamicObject());
            fix->setProperty ("description", text (d.fixDescription));
            fix->setProperty ("artifactChanges", juce::Array<juce::var> { change.get() });
            result->setProperty ("fixes", juce::Array<juce::var> { fix.get() });
        }

        results.add (result.get());
    }

    juce::DynamicObject::Ptr driver (new juce::DynamicObject());
    driver->setProperty ("name", BuildInfo::productName);
    driver->setProperty ("version", BuildInfo::version);
    driver->setProperty ("informationUri", BuildInfo::authorUrl);
    driver->setProperty ("rules", sarifRules());

    juce::DynamicObject::Ptr tool (new juce::DynamicObject());
    tool->setProperty ("driver", driver.get());

    juce::DynamicObject::Ptr run (new juce::DynamicObject());
    run->setProperty ("tool", tool.get());
    run->setProperty ("columnKind", "utf16CodeUnits");
    run->setProperty ("results", results);

    juce::DynamicObject::Ptr log (new juce::DynamicObject());
    log->setProperty ("$schema", "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json");
    log->setProperty ("version", "2.1.0");
    log->setProperty ("runs", juce::Array<juce::var> { run.get() });

    out << juce::JSON::toString (log.get(), false, 2) << '\n';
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
