/*
 * Answers two questions about contrast: how a foreground reads on a background, and which JUCE
 * colours pass a test on a given background. run() has read() turn the arguments into a Request
 * and check it, then calls readable() or contrast(), whose indexing of the colours relies on those
 * checks. Answers are built as strings and written line by line, with one JsonWriter reused and
 * cleared by jsonLine(). Pass and fail are decided on the unrounded ratio, while the text shown is
 * cut separately. run() flushes at the end and turns a failed write into its own exit code.
 */
#include "app/ContrastCommand.h"

#include "app/CommandLine.h"

#include "colour/ColourText.h"
#include "colour/CommandArguments.h"
#include "colour/Contrast.h"
#include "colour/CopyFormats.h"
#include "colour/NearestColour.h"
#include "colour/SafeText.h"

#include "json/JsonWriter.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <optional>
#include <ostream>

namespace ContrastCommand
{

// Begins with an empty line because it is printed straight after CommandLine's own usage.
const char* const usage =
    "\n"
    "Contrast (WCAG 2.2):\n"
    "       tintora --contrast FG BG       the contrast ratio of text in FG on BG, and\n"
    "                                      whether it passes normal AA (4.5), normal\n"
    "                                      AAA (7), large AA (3), large AAA (4.5) and\n"
    "                                      non-text (3)\n"
    "       tintora --contrast -           the same for each line of standard input,\n"
    "                                      written FG | BG\n"
    "       tintora --readable BG          the JUCE colours that pass on BG, highest\n"
    "                                      ratio first\n"
    "  --level LEVEL    --readable's test: aa (normal text, the default), aaa,\n"
    "                   large (large text AA) or non-text\n"
    "  --near COLOUR    --readable lists by CIEDE2000 distance to COLOUR instead\n"
    "  --format FORMAT  text (fields apart by tabs) or json (an object a line)\n"
    "\n"
    "The ratio is shown cut to two decimals, never rounded up: 4.4999 shows as\n"
    "4.49 and fails AA. A translucent foreground is laid over the background; a\n"
    "translucent background is measured over black and over white, and the\n"
    "smaller ratio counts.\n";

namespace
{

using CommandLine::ExitCode;

enum class Format { text, json };

// The level has a default, so levelGiven records whether the user asked for one; without it,
// "--contrast ... --level aa" could not be told from no --level. `near` is kept as text and parsed
// in readable(), which needs the original words for its message.
struct Request
{
    bool readable = false;
    juce::StringArray colours;
    Contrast::Level level = Contrast::Level::normalAA;
    std::optional<juce::String> near;
    Format format = Format::text;
    bool levelGiven = false;
};

juce::String read (const juce::StringArray& arguments, Request& request)
{
    CommandArguments args (arguments);
    // Kept out of the Request: after the check below the loop, exactly one of this and
    // request.readable is true, so the latter is enough for run().
    bool contrast = false;

    while (args.next())
    {
        const auto& option = args.option();

        if (option == "--contrast" || option == "--readable")
        {
            if (args.hasAttachedValue())
                return option + " takes no value";

            (option == "--contrast" ? contrast : request.readable) = true;
            continue;
        }

        if (option == "--format" || option == "--level" || option == "--near")
        {
            const auto value = args.value();

            if (! value)
                return option + " needs a value";

            if (option == "--format")
            {
                if (*value != "text" && *value != "json")
                    return "--format takes text or json, not '" + SafeText::excerpt (*value) + "'";

                // Compared exactly above, so "JSON" is refused, unlike the level names below,
                // where "AA" is as good as "aa".
                request.format = *value == "json" ? Format::json : Format::text;
            }
            else if (option == "--level")
            {
                // The words --level takes. A new one also has to go into the message below and
                // into the usage text.
                const std::pair<const char*, Contrast::Level> levels[] {
                    { "aa", Contrast::Level::normalAA }, { "aaa", Contrast::Level::normalAAA },
                    { "large", Contrast::Level::largeAA }, { "non-text", Contrast::Level::nonText } };

                const auto found = std::find_if (std::begin (levels), std::end (levels),
                                                 [&value] (const auto& l) { return value->equalsIgnoreCase (l.first); });

                if (found == std::end (levels))
                    return "--level takes aa, aaa, large or non-text, not '" + SafeText::excerpt (*value) + "'";

                request.level = found->second;
                request.levelGiven = true;
            }
            else
            {
                // Any text is accepted for now; whether it is a colour is found out in readable().
                request.near = *value;
            }

            continue;
        }

        if (option.startsWith ("-") && option != "-")
            return "unknown option '" + SafeText::excerpt (args.whole()) + "' with --contrast or --readable";

        request.colours.add (args.whole());
    }

    // Equal flags cover both mistakes at once: false and false when neither was given, true and
    // true when both were.
    if (contrast == request.readable)
        return "give one of --contrast and --readable";

    if (contrast)
    {
        if (request.levelGiven || request.near)
            return "--level and --near go with --readable";

        // Lets through two words of any kind or a single "-". A pair with "-" in it, such as "-
        // red", gets past this and is caught by the next check.
        if (! (request.colours.size() == 2 || request.colours == juce::StringArray { "-" }))
            return "--contrast needs two colours, FG and BG, or - to read pairs from standard input";

        // One entry means the lone "-", and the empty text says that nothing is wrong; with two
        // entries the "-" has company and is refused.
        if (request.colours.contains ("-"))
            return request.colours.size() == 1 ? juce::String() : "- stands alone";
    }
    else if (request.colours.size() != 1 || request.colours[0] == "-")
    {
        return "--readable needs one background colour";
    }

    return {};
}

juce::String shown (const juce::String& input)  { return SafeText::excerpt (input, ColourText::maxLength); }

// A JSON answer as its line; the writer starts afresh for the next
std::string jsonLine (JsonWriter& json)
{
    // The text is copied out before clear() empties the writer.
    auto text = json.text() + "\n";
    json.clear();
    return text;
}

// A ratio unrounded: sixteen significant digits, as these answers have
// always given it (a ratio is from 1 to 21)
JsonWriter& ratioField (JsonWriter& json, std::string_view name, double ratio)
{
    // The digits before the point decide how many follow: 4.5 has one, so 15 decimals make sixteen
    // digits, and 21 has two, so 14 do.
    return json.field (name, ratio, ratio < 10.0 ? 15 : 14);
}

// Takes the words as given beside the colours read from them, because the answer repeats both.
// Returns a finished line with its line break and leaves the writing to the caller.
std::string answer (const juce::String& fgText, juce::Colour fg, const juce::String& bgText, juce::Colour bg, Format format,
                    JsonWriter& json)
{
    const auto measure = Contrast::measure (fg, bg);

    if (format == Format::text)
    {
        juce::StringArray fields { shown (fgText), shown (bgText), CopyFormats::asHex (fg), CopyFormats::asHex (bg),
                                   Contrast::shown (measure.ratio) };

        // Tests the ratio itself and not the text shown: 4.4999 appears as 4.49 and fails at 4.5.
        for (auto level : Contrast::levels)
            fields.add (juce::String (Contrast::nameOf (level)) + (Contrast::passes (measure.ratio, level) ? " pass" : " fail"));

        // An extra field at the end, so that those before it keep their places whether or not the
        // background is translucent.
        if (measure.backgroundTranslucent)
            fields.add ("background translucent: " + Contrast::shown (measure.overBlack) + " over black, "
                        + Contrast::shown (measure.overWhite) + " over white");

        return fields.joinIntoString ("\t").toStdString() + "\n";
    }

    json.startObject()
        .field ("foreground", shown (fgText).toStdString())
        .field ("background", shown (bgText).toStdString())
        .field ("foregroundColour", CopyFormats::asHexBytes (fg))
        .field ("backgroundColour", CopyFormats::asHexBytes (bg));

    ratioField (json, "ratio", measure.ratio)
        .field ("shown", Contrast::shown (measure.ratio));

    // Matched with Contrast::levels by position, so the two must have the same order and there
    // must be a key for every level. A level added there needs a key added here.
    static const char* const keys[] { "normalAA", "normalAAA", "largeAA", "largeAAA", "nonText" };

    for (size_t i = 0; i < Contrast::levels.size(); ++i)
        json.field (keys[i], Contrast::passes (measure.ratio, Contrast::levels[i]));

    if (measure.backgroundTranslucent)
    {
        ratioField (json, "overBlack", measure.overBlack);
        ratioField (json, "overWhite", measure.overWhite);
    }

    return jsonLine (json.endObject());
}

std::string notAPair (const juce::String& text, Format format, JsonWriter& json)
{
    // The text form takes the mark from `separator`, while the JSON form below has it written out,
    // so a new separator has to be changed in both.
    if (format == Format::text)
        return shown (text).toStdString() + "\tnot a pair of colours (FG " + separator + " BG)\n";

    json.startObject()
        .field ("input", shown (text).toStdString())
        .field ("error", "not a pair of colours (FG | BG)")
        .endObject();

    return jsonLine (json);
}

int contrast (const Request& request, std::istream& in, std::ostream& out, std::ostream& err)
{
    JsonWriter json;

    // read() has made sure that there are either two colours or the lone "-", so what follows this
    // block is the reading of standard input.
    if (request.colours.size() == 2)
    {
        const auto fg = ColourText::parse (request.colours[0]), bg = ColourText::parse (request.colours[1]);

        // Reports the first of the two that is not a colour, the foreground before the background.
        for (int i = 0; i < 2; ++i)
        {
            if (! (i == 0 ? fg : bg))
            {
                err << "tintora: not a colour: '" << SafeText::excerpt (request.colours[i]).toStdString() << "'\n";
                return ExitCode::usageError;
            }
        }

        out << answer (request.colours[0], *fg, request.colours[1], *bg, request.format, json);
        return out ? ExitCode::success : ExitCode::outputError;
    }

    int result = ExitCode::success;
    std::string bytes;
    bool tooLong = false;

    while (SafeText::readLine (*in.rdbuf(), bytes, CommandLine::maxLineBytes, tooLong))
    {
        const auto text = SafeText::fromBytes (bytes.data(), bytes.size());
        // The first separator splits the line: in "red | blue" it is at 4, giving "red " and "
        // blue". Any further one stays in the background's text.
        const auto at = text.indexOfChar (separator);
        const auto fgText = text.substring (0, at), bgText = text.substring (at + 1);
        // Without a separator `at` is -1 and the two parts mean nothing, so they are not parsed.
        // Nor is a line that was too long, since only a part of it was kept.
        const auto fg = at < 0 || tooLong ? std::nullopt : ColourText::parse (fgText);
        const auto bg = fg ? ColourText::parse (bgText) : std::nullopt;

        if (fg && bg)
            out << answer (fgText.trim(), *fg, bgText.trim(), *bg, request.format, json);
        else
        {
            out << notAPair (text, request.format, json);
            // Stays set for the rest of the run, whatever the later lines hold.
            result = ExitCode::someLinesNotColours;
        }

        // Flushes when no more input is waiting, so that a program that sends one pair and waits
        // for its answer is not left hanging; while input is waiting, answers gather in the
        // buffer.
        if (in.rdbuf()->in_avail() <= 0)
            out.flush();

        if (! out)
            return ExitCode::outputError;
    }

    return result;
}

int readable (const Request& request, std::ostream& out, std::ostream& err)
{
    const auto bg = ColourText::parse (request.colours[0]);
    // Empty both when --near was not given and when it is not a colour, so the check below has to
    // look at request.near as well to tell the two apart.
    const auto wanted = request.near ? ColourText::parse (*request.near) : std::nullopt;

    if (! bg || (request.near && ! wanted))
    {
        // With a good background the fault must lie in --near, which is then certain to be set. If
        // both are wrong, the background is the one named.
        err << "tintora: not a colour: '" << SafeText::excerpt (bg ? *request.near : request.colours[0]).toStdString() << "'\n";
        return ExitCode::usageError;
    }

    struct Row
    {
        Contrast::Readable readable;
        double deltaE = 0;
    };

    std::vector<Row> rows;
    // Worked out once, ahead of the loop. Without --near it is a mere placeholder, and the rows
    // get a distance of 0 that is neither sorted by nor shown.
    const auto wantedLab = wanted ? NearestColour::toLab (*wanted) : NearestColour::Lab();

    for (const auto& r : Contrast::readableOn (*bg, request.level))
        rows.push_back ({ r, wanted ? NearestColour::deltaE (wantedLab, NearestColour::toLab (r.swatch->colour)) : 0.0 });

    // A stable sort leaves colours at the same distance in the order readableOn() gave them.
    if (wanted)
        std::stable_sort (rows.begin(), rows.end(), [] (const Row& a, const Row& b) { return a.deltaE < b.deltaE; });

    JsonWriter json;

    // No answer is not a failure: the note goes to the error stream, the output stays empty, and
    // the exit code is still 0.
    if (rows.empty())
        err << "tintora: no JUCE colour passes " << Contrast::nameOf (request.level) << " on " << CopyFormats::asHexBytes (*bg) << "\n";

    for (const auto& row : rows)
    {
        const auto& swatch = *row.readable.swatch;
        const auto rowName = juce::String::charToString ((juce::juce_wchar) swatch.row);

        if (request.format == Format::text)
        {
            juce::StringArray fields { rowName, juce::String (swatch.column), CopyFormats::asCode (swatch),
                                       CopyFormats::asHex (swatch.colour), Contrast::shown (row.readable.ratio) };

            // The distance is a sixth field, there only with --near.
            if (wanted)
                fields.add (CopyFormats::asDistance (row.deltaE));

            out << fields.joinIntoString ("\t").toStdString() << "\n";
        }
        else
        {
            json.startObject()
                .field ("row", std::string_view (&swatch.row, 1))
                .field ("column", swatch.column)
                .field ("name", CopyFormats::asCode (swatch).toStdString())
                .field ("value", CopyFormats::asHexBytes (swatch.colour));

            ratioField (json, "ratio", row.readable.ratio)
                .field ("shown", Contrast::shown (row.readable.ratio));

            // Rounded to two decimals for the answer alone, after the rows were sorted by the full
            // value, so two rows showing the same deltaE may still differ.
            if (wanted)
                json.field ("deltaE", std::round (row.deltaE * 100.0) / 100.0, 2);

            out << jsonLine (json.endObject());
        }

        if (! out)
            return ExitCode::outputError;
    }

    return ExitCode::success;
}

} // namespace

// Looks for the bare words, so "--contrast=x" does not match.
bool wanted (const juce::StringArray& arguments)
{
    for (const auto& argument : arguments)
        if (argument == "--contrast" || argument == "--readable")
            return true;

    return false;
}

int run (const juce::StringArray& arguments, std::istream& in, std::ostream& out, std::ostream& err)
{
    Request request;

    if (const auto mistake = read (arguments, request); mistake.isNotEmpty())
    {
        err << "tintora: " << mistake.toStdString() << "\nTry 'tintora --help'.\n";
        return ExitCode::usageError;
    }

    // read() has settled which of the two was asked for. readable() is not given `in`, as it takes
    // no colours from standard input.
    const auto result = request.readable ? readable (request, out, err) : contrast (request, in, out, err);

    // The flush brings out failures of writes that were still in the buffer, and then 3 replaces
    // the result, even where some lines were not colours.
    if (result == ExitCode::outputError || ! out.flush())
    {
        err << "tintora: could not write the answers (is the disk full, or the output closed?)\n";
        return ExitCode::outputError;
    }

    return result;
}

} // namespace ContrastCommand
