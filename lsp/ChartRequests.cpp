/*
 * Answers four JSON requests about a colour catalogue: the whole list, the swatches nearest a
 * colour, contrast against a background, and the code that names a swatch. Callers ask handles()
 * first, then answer() passes the params to one function per method. Each returns an Answer
 * holding either a result object or a message about bad params, with the other part empty. Swatch
 * fields shared by the list and the nearest search are built in one place, and no state is kept
 * here between requests.
 */
#include "lsp/ChartRequests.h"

#include "lsp/JsonMessage.h"

#include "colour/ColourCatalogue.h"
#include "colour/ColourText.h"
#include "colour/Contrast.h"
#include "colour/CopyFormats.h"
#include "colour/NearestColour.h"

namespace ChartRequests
{
namespace
{

using JsonMessage::object;

// Searches the entries in order for the id; an id without an entry gives an empty string.
juce::String entryText (int id)
{
    for (const auto& entry : ColourCatalogue::getEntries())
        if (entry.id == id)
            return entry.text;

    return {};
}

// Returned as a Ptr, not a var, so that callers can add their own fields before putting it in an
// array.
juce::DynamicObject::Ptr describe (const ColourCatalogue::Swatch& swatch)
{
    juce::DynamicObject::Ptr fields (new juce::DynamicObject());
    fields->setProperty ("id", swatch.id);
    fields->setProperty ("row", juce::String::charToString ((juce::juce_wchar) swatch.row));
    fields->setProperty ("column", swatch.column);
    fields->setProperty ("name", swatch.name);
    fields->setProperty ("value", CopyFormats::asHex (swatch.colour));
    return fields;
}

// A distance or a ratio as its shown figure says it, as a number
double rounded (const std::string& shown)
{
    return juce::String (shown).getDoubleValue();
}

std::optional<juce::String> colourText (const juce::var& text)
{
    // Checked first because toString() would turn a number such as 12 into "12" and let it
    // through.
    if (! text.isString())
        return std::nullopt;

    return text.toString();
}

juce::var notAColour (const juce::String& input)
{
    // The echo is cut one character past maxLength, so a huge input isn't sent back whole but
    // still reads as too long.
    return object ({ { "input", input.substring (0, ColourText::maxLength + 1) }, { "error", "not a colour" } });
}

Answer catalogue()
{
    juce::Array<juce::var> entries;

    for (const auto& swatch : ColourCatalogue::getSwatches())
    {
        auto fields = describe (swatch);
        fields->setProperty ("css", CopyFormats::asWeb (swatch.colour));
        fields->setProperty ("label", entryText (swatch.id));
        // The var takes its own reference, so the object outlives the local Ptr.
        entries.add (fields.get());
    }

    return { object ({ { "entries", entries } }), {} };
}

Answer nearest (const juce::var& params)
{
    const auto text = colourText (params["text"]);

    if (! text)
        return { {}, "params.text must be a string" };

    int count = 3;

    if (params.hasProperty ("count"))
    {
        const auto& given = params["count"];

        // Compared as 64 bits before the cast below: 4294967297 would narrow to 1 and pass. A
        // double or a string is refused, even 3.0.
        if (! (given.isInt() || given.isInt64()) || (juce::int64) given < 1 || (juce::int64) given > (juce::int64) ColourCatalogue::getSwatches().size())
            return { {}, "params.count must be a number from 1 to 143" };

        count = (int) given;
    }

    const auto colour = ColourText::parse (*text);

    // Well-formed params with unreadable text get a normal result carrying an error field, not a
    // params error.
    if (! colour)
        return { notAColour (*text), {} };

    juce::Array<juce::var> found;

    for (const auto& match : NearestColour::find (*colour, count))
    {
        auto fields = describe (match.first());
        fields->setProperty ("deltaE", rounded (CopyFormats::asDistance (match.deltaE)));
        found.add (fields.get());
    }

    return { object ({ { "input", *text },
                       { "colour", CopyFormats::asHex (*colour) },
                       { "css", CopyFormats::asWeb (*colour) },
                       { "nearest", found } }), {} };
}

Answer contrast (const juce::var& params)
{
    const auto text = colourText (params["background"]);

    if (! text)
        return { {}, "params.background must be a string" };

    const auto background = ColourText::parse (*text);

    if (! background)
        return { notAColour (*text), {} };

    juce::Array<juce::var> entries;

    for (const auto& swatch : ColourCatalogue::getSwatches())
    {
        // The levels below are judged on this ratio itself, not on its shown text.
        const auto ratio = Contrast::measure (swatch.colour, *background).ratio;

        entries.add (object ({ { "id", swatch.id },
                               { "ratio", ratio },
                               { "shown", juce::String (Contrast::shown (ratio)) },
                               { "normalAA", Contrast::passes (ratio, Contrast::Level::normalAA) },
                               { "normalAAA", Contrast::passes (ratio, Contrast::Level::normalAAA) } }));
    }

    return { object ({ { "input", *text },
                       { "background", CopyFormats::asHex (*background) },
                       { "css", CopyFormats::asWeb (*background) },
                       { "entries", entries } }), {} };
}

Answer codeFor (const juce::var& params, bool qualified)
{
    const auto& id = params["id"];
    // A missing or non-integer id, or one outside 1 to 999, gives nullptr without a lookup; the
    // range is checked before narrowing to int.
    const auto* swatch = (id.isInt() || id.isInt64()) && (juce::int64) id > 0 && (juce::int64) id < 1000
                           ? ColourCatalogue::findById ((int) id) : nullptr;

    if (swatch == nullptr)
        return { {}, "params.id must be the id of a swatch" };

    // Only an absent form means "name"; a null one becomes empty text and is refused at the end.
    const auto form = params.hasProperty ("form") ? params["form"].toString() : juce::String ("name");
    const juce::String prefix = qualified ? "juce::" : "";

    if (form == "name")
        return { object ({ { "text", prefix + "Colours::" + swatch->name } }), {} };

    if (form == "argb")
        return { object ({ { "text", prefix + "Colour (" + CopyFormats::asHex (swatch->colour) + ")" } }), {} };

    return { {}, "params.form must be \"name\" or \"argb\"" };
}

} // namespace

bool handles (const juce::String& method)
{
    return method == "tintora/catalogue" || method == "tintora/nearest" || method == "tintora/contrast" || method == "tintora/codeFor";
}

Answer answer (const juce::String& method, const juce::var& params, bool qualified)
{
    if (method == "tintora/catalogue")  return catalogue();
    if (method == "tintora/nearest")    return nearest (params);
    if (method == "tintora/contrast")   return contrast (params);
    // Any other method name lands here, so a method added to handles() needs its own line above.
    return codeFor (params, qualified);
}

} // namespace ChartRequests
