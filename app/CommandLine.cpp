/*
 * Turns the program's arguments into answers on the output stream and an exit code. run() looks
 * for --lsp first, then --scan, then the contrast options, and hands those over to other
 * namespaces; what is left goes through read(), which fills a Request or returns the text of a
 * mistake. nearest() and list() work from that Request, and read() must have accepted it first,
 * because they rely on the combinations it has refused. One JsonWriter is passed down through the
 * helpers of a run and cleared after each line. Write failures are kept in the stream's own state,
 * which the loops test and run() tests once more after a last flush.
 */
#include "app/CommandLine.h"

#include "app/ContrastCommand.h"

#include "colour/ColourCatalogue.h"
#include "colour/ColourText.h"
#include "colour/CommandArguments.h"
#include "colour/SafeText.h"
#include "colour/CopyFormats.h"
#include "colour/NearestColour.h"
#include "scan/ScanCommand.h"
#include "lsp/LanguageServer.h"
#include "platform/Platform.h"

#include "json/JsonWriter.h"

#include "BuildInfo.h"

#include <cmath>
#include <cstdio>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace CommandLine
{
namespace
{

// Help prints this first, then ContrastCommand::usage, then scanOptions(). The 143 is fixed text,
// whereas read() takes its limit from the size of the catalogue, so a change to the catalogue has
// to be made here by hand.
const char* const usage =
    "Usage: tintora                        open the chart window\n"
    "       tintora --nearest COLOUR...    the nearest JUCE colour to each COLOUR\n"
    "       tintora --nearest -            the same for each line of standard input\n"
    "       tintora --list                 the chart: row, column, name and value\n"
    "       tintora --contrast FG BG       WCAG contrast of FG on BG (more below)\n"
    "       tintora --readable BG          the JUCE colours readable on BG\n"
    "       tintora --scan PATH...         every colour literal in C and C++ source\n"
    "       tintora --lsp [--stdio]        a language server on standard input and output\n"
    "       tintora --help | --version\n"
    "\n"
    "Options:\n"
    "  --count N        --nearest gives the N nearest colours, each a different one\n"
    "                   (N from 1 to 143; 1 if not given). The chart holds 139 opaque\n"
    "                   colours and 2 transparent ones, so no more answers come than that\n"
    "  --format FORMAT  text: one line a colour, fields apart by tabs (the default);\n"
    "                   json: one JSON object a line\n"
    "\n"
    "A COLOUR is written as in CSS (#1e90ff, #19f, rgb(30 144 255), hsl(210 100% 56%)),\n"
    "as in JUCE (0xff1e90ff, juce::Colour (0xff1e90ff), Colour::fromRGB (30, 144, 255))\n"
    "or as a JUCE colour name (dodgerblue, juce::Colours::dodgerblue). Quote it where\n"
    "it holds blanks or brackets.\n"
    "\n"
    "Each answer is a line of: the colour as given, the colour as understood\n"
    "(0xAARRGGBB), then for each of the nearest: its name as code, its value and\n"
    "its CIEDE2000 distance to two decimals. A line of standard input that is not\n"
    "a colour is answered with: the line, then \"not a colour\".\n"
    "\n"
    "JUCE code that leaves alpha out, such as juce::Colour (0x1e90ff), is read as\n"
    "JUCE reads it: fully transparent. Its answer ends with a note that says so\n"
    "and names the nearest colour to the opaque one (0xff1e90ff).\n"
    "\n"
    "Exit status: 0 when every colour was understood, 1 when a line of standard\n"
    "input was not a colour, 2 for a mistake in the arguments, 3 when the answers\n"
    "could not be written (the run stops at the first that could not).\n";

// The lines after the first of ScanCommand::usage: its options
std::string scanOptions()
{
    // If the text held no line break, find() would give npos, and npos + 1 wraps to 0, so the
    // whole text would come back rather than an exception.
    const std::string text = ScanCommand::usage;
    return text.substr (text.find ('\n') + 1);
}

// `none` means that no command has been seen yet. read() refuses it at the end, so a Request that
// passed read() holds one of the others.
enum class Command { none, nearest, list, help, version };
enum class Format { text, json };

// What read() gathers. Count and format are optional so that "not given" differs from "given as
// the default": read() can then refuse --count beside --list, and nearest() and list() fill in the
// defaults themselves.
struct Request
{
    Command command = Command::none;
    juce::StringArray colours;     // "-" stands for standard input
    std::optional<int> count;
    std::optional<Format> format;
};

int maxCount()
{
    return (int) ColourCatalogue::getSwatches().size();
}

// Reads the arguments into `request`; what is wrong with them, if anything
juce::String read (const juce::StringArray& arguments, Request& request)
{
    // Giving the same command twice is accepted; a second, different one is refused, and the first
    // stays in place.
    const auto setCommand = [&request] (Command command)
    {
        if (request.command != Command::none && request.command != command)
            return false;

        request.command = command;
        return true;
    };

    CommandArguments args (arguments);

    while (args.next())
    {
        const auto& option = args.option();
        const auto value = [&args] { return args.value(); };

        if (option == "--count")
        {
            const auto text = value();

            if (! text)
                return "--count needs a number";

            // Converted before the text is checked, but not used until the checks below have
            // passed. By then it has at most three digits, so it cannot have overflowed.
            const auto number = text->getIntValue();
            const auto range = "--count takes a whole number from 1 to " + juce::String (maxCount());
            // The argument as quoted in a message: tabs and line breaks become blanks so that the
            // message stays on one line, and a text of, say, 30 characters shows its first 24
            // followed by "...".
            const auto quoted = "'" + text->replaceCharacters ("\t\r\n", "   ").substring (0, 24) + (text->length() > 24 ? "...'" : "'");

            // Tested ahead of the digits, because containsOnly() is true of an empty text, which
            // would then be reported as out of range.
            if (text->isEmpty())
                return range + ", not an empty text";

            if (text->containsAnyOf (" \t\r\n"))
                return range + ", without blanks: " + quoted;

            // Digits alone pass, so "+5", "-1" and "2.5" are refused here, although getIntValue()
            // would have made a number of each.
            if (! text->containsOnly ("0123456789"))
                return range + ": " + quoted + " is not one";

            // The length counts leading zeros too: "007" is taken as 7, while "0007" is out of
            // range.
            if (text->length() > 3 || number < 1 || number > maxCount())
                return range + ": " + quoted + " is out of range";

            // When --count is repeated, the last one holds.
            request.count = number;
            continue;
        }

        if (option == "--format")
        {
            const auto text = value();

            if (! text)
                return "--format needs text or json";

            // The comparison minds upper and lower case, so "JSON" is refused.
            if (*text == "text")
                request.format = Format::text;
            else if (*text == "json")
                request.format = Format::json;
            else
                return "--format takes text or json, not '" + SafeText::excerpt (*text) + "'";

            continue;
        }

        // Anything that is not a command becomes `none` and falls through to the two cases below:
        // an unknown option or a colour.
        const auto command = option == "--nearest"                  ? Command::nearest
                           : option == "--list"                     ? Command::list
                           : option == "--help" || option == "-h"   ? Command::help
                           : option == "--version"                  ? Command::version
                                                                    : Command::none;
        if (command != Command::none)
        {
            if (args.hasAttachedValue())
                return option + " takes no value";

            if (! setCommand (command))
                return "give one of --nearest, --list, --help and --version";

            continue;
        }

        // A lone "-" is let through, since it is the mark for standard input and is kept among the
        // colours.
        if (option.startsWith ("-") && option != "-")
            return "unknown option '" + SafeText::excerpt (args.whole()) + "'";

        // Colours are gathered wherever they stand, before it is known whether the command takes
        // any; the switch after the loop decides that.
        request.colours.add (args.whole());
    }

    // These checks compare the command with the other options, so they have to wait until every
    // argument has been read. That leaves the user free to put the options in any order.
    switch (request.command)
    {
        case Command::none:
            return "say what to do: --nearest, --list, --help or --version";

        case Command::nearest:
            if (request.colours.isEmpty())
                return "--nearest needs a colour, or - to read colours from standard input";

            // The second search starts just after the first hit: in "- red -" the first is at 0,
            // and the search from 1 finds the one at 2. A second "-" would have no input left to
            // read, as the first reads to the end.
            if (const auto first = request.colours.indexOf ("-"); first >= 0 && request.colours.indexOf ("-", false, first + 1) >= 0)
                return "- may be given once";

            break;

        case Command::list:
        case Command::help:
        case Command::version:
            if (! request.colours.isEmpty())
                return "unexpected argument '" + SafeText::excerpt (request.colours[0]) + "'";

            if (request.count)
                return "--count goes with --nearest";

            // --list has a text and a JSON form, so a format is refused only beside --help and
            // --version.
            if (request.format && request.command != Command::list)
                return "--format goes with --nearest or --list";

            break;
    }

    // An empty text means that there was no mistake; callers test it with isNotEmpty().
    return {};
}

//==============================================================================
std::string line (const juce::StringArray& fields)
{
    // The fields must hold no tab or line break of their own, or a reader would split the line
    // wrongly. Text that came from the user therefore goes through shown() first.
    return fields.joinIntoString ("\t").toStdString() + "\n";
}

// A JSON answer as its line, handed straight to the output; the writer
// starts afresh for the next
void writeLine (JsonWriter& json, std::ostream& out)
{
    // The caller must have closed its object by now. Without clear(), the next answer would be
    // added to this one, because the loops reuse a single writer.
    json.writeTo (out);
    out.put ('\n');
    json.clear();
}

juce::String code (const ColourCatalogue::Swatch& swatch)   { return CopyFormats::asCode (swatch); }
juce::String rowOf (const ColourCatalogue::Swatch& swatch)  { return juce::String::charToString ((juce::juce_wchar) swatch.row); }

// Two decimals: 3.14159 becomes 314.159, then 314, then 3.14.
double rounded (double deltaE)    { return std::round (deltaE * 100.0) / 100.0; }

// A swatch named as code, as bytes, made once for each swatch
const std::string& codeBytes (const ColourCatalogue::Swatch& swatch)
{
    // A local static is filled on the first call, and the language makes that initialisation
    // happen once even with several threads. Its order is that of getSwatches(), which the index
    // below depends on.
    static const auto codes = []
    {
        std::vector<std::string> result;

        for (const auto& s : ColourCatalogue::getSwatches())
            result.push_back (CopyFormats::asCode (s).toStdString());

        return result;
    }();

    // The index is the swatch's distance from the start of the catalogue, so the argument must be
    // a reference to an element of getSwatches() itself. A copy of a swatch lies elsewhere in
    // memory and would give a meaningless index; loops over swatches must use const auto&.
    return codes[(size_t) (&swatch - ColourCatalogue::getSwatches().data())];
}

// CopyFormats::asWeb's #rrggbb (with alpha after it where the colour is
// not opaque), made from the hex bytes rather than as a String
std::string cssBytes (juce::Colour colour)
{
    // The hex form is 0xAARRGGBB, so the colour starts at character 4 and alpha at 2: 0x801e90ff
    // gives "1e90ff" and "80", joined as #1e90ff80. CSS puts alpha last, hence the swap.
    const auto hex = CopyFormats::asHexBytes (colour);
    return "#" + hex.substr (4) + (colour.isOpaque() ? std::string() : hex.substr (2, 2));
}

// The colour as given, on one line and printable
juce::String shown (const juce::String& input)
{
    return SafeText::excerpt (input, ColourText::maxLength);
}

// Where a swatch sits and what it is
void writeSwatch (JsonWriter& json, const ColourCatalogue::Swatch& swatch)
{
    // Adds fields to an object that the caller has opened and will close. The row is a single
    // character with no terminator after it, so its view is given a length of 1.
    json.field ("row", std::string_view (&swatch.row, 1))
        .field ("column", swatch.column)
        .field ("name", codeBytes (swatch))
        .field ("value", CopyFormats::asHexBytes (swatch.colour));
}

// One of the nearest: its first entry, the others of the same colour (aqua
// and cyan), and how far it is, as fields of the object being written
void writeMatch (JsonWriter& json, const NearestColour::Match& match, juce::Colour colour)
{
    // The match must hold at least one swatch. The first one names the colour, and the loop below
    // starts at 1 to list the rest, so "sameColour" is an empty array for a colour with one name.
    const auto& first = match.first();
    writeSwatch (json, first);

    json.key ("sameColour").startArray();

    for (size_t i = 1; i < match.swatches().size(); ++i)
        json.string (codeBytes (*match.swatches()[i]));

    // "exact" compares all 32 bits, alpha included, and not the distance, which is rounded here: a
    // deltaE shown as 0.00 can still stand beside exact: false.
    json.endArray()
        .field ("deltaE", rounded (match.deltaE), 2)
        .field ("exact", first.colour.getARGB() == colour.getARGB());
}

// The alpha trap said aloud, in text and JSON alike
const char* const alphaNote = "alpha 0: JUCE reads 0xrrggbb as 0x00rrggbb";

// Writes one line for one understood colour. `count` must be at least 1, which read() and the
// default in nearest() see to, because the JSON form takes the first match without asking whether
// there is one.
void answer (const juce::String& input, const ColourText::Reading& reading, int count, Format format, JsonWriter& json,
             std::ostream& out)
{
    const auto colour = reading.colour;
    const auto matches = NearestColour::find (colour, count);
    const auto opaque = colour.withAlpha ((juce::uint8) 0xff);
    // Left empty unless the input was JUCE code without alpha, so the loops over it further down
    // add nothing in the usual case and need no condition of their own.
    const auto opaqueMatches = reading.alphaLeftOut ? NearestColour::find (opaque, 1) : std::vector<NearestColour::Match>();

    if (format == Format::text)
    {
        // Built as bytes: a line a colour, thousands of lines a second
        std::string text;
        // A first guess at the size, to save reallocations; a longer line still fits, as the
        // string grows.
        text.reserve (80 * matches.size());
        text += shown (input).toStdString();
        text += '\t';
        text += CopyFormats::asHexBytes (colour);

        for (const auto& match : matches)
        {
            text += '\t';
            text += codeBytes (match.first());
            text += '\t';
            text += CopyFormats::asHexBytes (match.first().colour);
            text += '\t';
            text += CopyFormats::asDistance (match.deltaE);
        }

        // Last, so that the fields before it stand where they always do; with
        // the nearest to the opaque colour that was almost certainly meant
        for (const auto& match : opaqueMatches)
            text += "\t" + std::string (alphaNote) + "; opaque " + CopyFormats::asHexBytes (opaque) + " is nearest to "
                      + codeBytes (match.first()) + " (" + CopyFormats::asDistance (match.deltaE) + ")";

        // The line is complete before it reaches the stream, which gets it in a single write.
        text += '\n';
        out << text;
        return;
    }

    // The nearest's fields at the top, the runners-up in a list
    json.startObject()
        .field ("input", shown (input).toStdString())
        .field ("colour", CopyFormats::asHexBytes (colour))
        .field ("css", cssBytes (colour));

    // The best match goes straight into the top object and the runners-up each get an object of
    // their own, so a reader that wants one answer need not look into a list.
    writeMatch (json, matches.front(), colour);
    json.key ("runnersUp").startArray();

    // Starts at 1 because the front match is already written. With a count of 1 the array is there
    // but empty, so the key can be relied on.
    for (size_t i = 1; i < matches.size(); ++i)
    {
        json.startObject();
        writeMatch (json, matches[i], colour);
        json.endObject();
    }

    json.endArray();

    // The same facts as the note in the text form, but with the opaque colour and its match as a
    // nested object, where their names cannot clash with the fields at the top.
    for (const auto& match : opaqueMatches)
    {
        json.field ("note", alphaNote)
            .key ("opaque").startObject()
            .field ("colour", CopyFormats::asHexBytes (opaque));

        writeMatch (json, match, opaque);
        json.endObject();
    }

    writeLine (json.endObject(), out);
}

// Writes the answer only; the caller has to remember the failure for the exit code.
void notAColour (const juce::String& input, Format format, JsonWriter& json, std::ostream& out)
{
    if (format == Format::text)
    {
        out << line (juce::StringArray { shown (input), "not a colour" });
        return;
    }

    json.startObject()
        .field ("input", shown (input).toStdString())
        .field ("error", "not a colour");

    writeLine (json.endObject(), out);
}

int nearest (const Request& request, std::istream& in, std::ostream& out, std::ostream& err)
{
    const auto count = request.count.value_or (1);
    const auto format = request.format.value_or (Format::text);

    // Every colour in the arguments must be one before anything is answered
    std::vector<std::optional<ColourText::Reading>> parsed;

    for (const auto& colour : request.colours)
    {
        // An empty entry stands for "-" and nothing else once this loop is done, since a colour
        // that cannot be read ends the run just below. The entries keep the order of
        // request.colours, so one index serves both.
        parsed.push_back (colour == "-" ? std::nullopt : ColourText::read (colour));

        if (colour != "-" && ! parsed.back())
        {
            err << "tintora: not a colour: '" << SafeText::excerpt (colour).toStdString() << "'\n";
            return usageError;
        }
    }

    // A line that is not a colour sets this to 1, and later good lines do not set it back.
    int result = success;
    JsonWriter json;

    for (size_t i = 0; i < parsed.size(); ++i)
    {
        if (parsed[i])
        {
            // A failed write is not tested here; it stays in the stream's state, and run() finds
            // it after its last flush.
            answer (request.colours[(int) i], *parsed[i], count, format, json, out);
            continue;
        }

        // Each line is answered as it comes, so a program at the other end
        // of a pipe can ask one colour at a time
        std::string bytes;
        bool tooLong = false;

        // Lines are taken from the stream's buffer directly, the same one that in_avail() is asked
        // about below, so that question is about the input right after this line.
        while (SafeText::readLine (*in.rdbuf(), bytes, maxLineBytes, tooLong))
        {
            const auto text = SafeText::fromBytes (bytes.data(), bytes.size());
            // A line over maxLineBytes is not parsed at all, since the part that was kept might
            // read as a colour when the whole line is not one.
            const auto reading = tooLong ? std::nullopt : ColourText::read (text);

            if (reading)
            {
                answer (text, *reading, count, format, json, out);
            }
            else
            {
                notAColour (text, format, json, out);
                result = someLinesNotColours;
            }

            // Answers go out together while more input is waiting, and at
            // once when none is, so that a program at the other end of a pipe
            // gets each answer before it asks the next. A full disk or a
            // closed pipe ends the run here, not after reading all the rest
            // of the input for nobody.
            if (in.rdbuf()->in_avail() <= 0)
                out.flush();

            // Tested after the flush, because a buffered write may look successful until the
            // buffer is really written out.
            if (! out)
                return outputError;
        }
    }

    return result;
}

int list (const Request& request, std::ostream& out)
{
    const auto format = request.format.value_or (Format::text);
    JsonWriter json;

    for (const auto& swatch : ColourCatalogue::getSwatches())
    {
        if (format == Format::text)
        {
            out << line (juce::StringArray { rowOf (swatch), juce::String (swatch.column), code (swatch), CopyFormats::asHex (swatch.colour) });
        }
        else
        {
            // startObject() gives back the writer with the object open, which is the state
            // writeSwatch() needs.
            writeSwatch (json.startObject(), swatch);
            writeLine (json.endObject(), out);
        }

        // Stops at the first failed write; run() prints the message for it.
        if (! out)
            return outputError;
    }

    return success;
}

//==============================================================================
// What editors' clients add after the server's own command: the transport
// (standard input and output is the only one spoken here) and the editor's
// process, which the server ends with
juce::String readServerArguments (const juce::StringArray& arguments, std::optional<juce::int64>& clientProcessId)
{
    // Ten digits hold any unsigned 32-bit number (4294967295 at most) and reach 9999999999, which
    // is too big for an int but not for an int64, hence getLargeIntValue(). The empty text needs
    // its own test, as containsOnly() would let it pass.
    const auto readProcessId = [&] (const juce::String& text) -> juce::String
    {
        if (text.isEmpty() || ! text.containsOnly ("0123456789") || text.length() > 10)
            return "--clientProcessId needs a process number, not '" + SafeText::excerpt (text) + "'";

        clientProcessId = text.getLargeIntValue();
        return {};
    };

    // Counts by index rather than by element, because --clientProcessId with a blank after it also
    // uses up the argument that follows.
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        if (argument == "--lsp" || argument == "--stdio")
            continue;

        if (argument.startsWith ("--clientProcessId="))
        {
            // "--clientProcessId=" with nothing after it gives an empty text here, and that is
            // refused.
            if (const auto mistake = readProcessId (argument.fromFirstOccurrenceOf ("=", false, false)); mistake.isNotEmpty())
                return mistake;

            continue;
        }

        if (argument == "--clientProcessId")
        {
            // As the last argument it has no number to take, so an empty text is passed on and
            // refused with the same message. Otherwise ++i steps over the number, which would be
            // refused as an argument of its own.
            if (const auto mistake = readProcessId (i + 1 < arguments.size() ? arguments[++i] : juce::String()); mistake.isNotEmpty())
                return mistake;

            continue;
        }

        for (const auto* transport : { "--pipe", "--socket", "--port", "--node-ipc" })
            if (argument == transport || argument.startsWith (juce::String (transport) + "="))
                return "--lsp speaks over standard input and output only (--stdio), not '" + SafeText::excerpt (argument, 40) + "'";

        // Reached when no transport matched. Those match whole or up to "=", so "--pipeline" ends
        // here and not in the message about transports.
        return "--lsp does not take '" + SafeText::excerpt (argument, 40) + "'";
    }

    return {};
}

} // namespace

//==============================================================================
bool wanted (const juce::StringArray& arguments)
{
    // A lone "-" counts as well: read() then answers with what to say, and no window opens.
    for (const auto& argument : arguments)
        if (argument.startsWith ("-"))
            return true;

    return false;
}

int run (const juce::StringArray& arguments, std::istream& in, std::ostream& out, std::ostream& err)
{
    // Tested before all else, so --lsp wins over any other command, and "--lsp --help" is refused
    // by readServerArguments() rather than answered with help.
    if (arguments.contains ("--lsp"))
    {
        std::optional<juce::int64> clientProcessId;

        if (const auto mistake = readServerArguments (arguments, clientProcessId); mistake.isNotEmpty())
        {
            err << "tintora: " << mistake.toStdString() << "\n"
                << "Try 'tintora --help'.\n";
            return usageError;
        }

        // Asked for before the server starts, because LanguageServer::run() does not return until
        // the session is over.
        if (clientProcessId)
            Platform::exitWhenProcessEnds (*clientProcessId);

        LanguageServer::Options options;
        // Offers the server the same watch as a callback, so that it can also be started from
        // within LanguageServer::run().
        options.watchProcess = [] (juce::int64 processId) { return Platform::exitWhenProcessEnds (processId); };

        // Has to come before the first message: the protocol counts its bodies in bytes, and a
        // stream in text mode on Windows would turn each "\n" into two bytes and upset the count.
        Platform::useBinaryStandardStreams();
        Platform::prepareServerProcess();
        const auto exitCode = LanguageServer::run (in, out, options);

        // Adds a message only; the exit code stays the one the server chose.
        if (! out)
            err << "tintora: the editor has gone (its end of the output is closed)\n";

        return exitCode;
    }

    if (arguments.contains ("--scan"))
    {
        // Help is answered here, before the scanner sees the arguments. The flush comes before the
        // exit code is chosen, so that a failed write gives 3.
        if (arguments.contains ("--help") || arguments.contains ("-h"))
        {
            out << usage << ContrastCommand::usage << scanOptions();
            return out.flush() ? success : outputError;
        }

        return ScanCommand::run (arguments, in, out, err);
    }

    if (ContrastCommand::wanted (arguments))
    {
        // ContrastCommand would refuse --help as an unknown option, so it has to be caught before
        // the call.
        if (arguments.contains ("--help") || arguments.contains ("-h"))
        {
            out << usage << ContrastCommand::usage << scanOptions();
            return out.flush() ? success : outputError;
        }

        return ContrastCommand::run (arguments, in, out, err);
    }

    Request request;

    if (const auto mistake = read (arguments, request); mistake.isNotEmpty())
    {
        err << "tintora: " << mistake.toStdString() << "\n"
            << "Try 'tintora --help'.\n";
        return usageError;
    }

    int result = success;

    switch (request.command)
    {
        case Command::help:     out << usage << ContrastCommand::usage << scanOptions(); break;
        case Command::version:  out << BuildInfo::productName << " " << BuildInfo::version << "\n"; break;
        case Command::list:     result = list (request, out); break;
        case Command::nearest:  result = nearest (request, in, out, err); break;
        // read() has refused this already; the case is here so that the switch names every
        // command.
        case Command::none:     break;
    }

    // Output may still sit in the stream's buffer, and its failure shows only on this flush. A
    // failed flush replaces whatever result there was, so 1 can become 3.
    if (result == outputError || ! out.flush())
    {
        err << "tintora: could not write the answers (is the disk full, or the output closed?)\n";
        return outputError;
    }

    return result;
}

} // namespace CommandLine
