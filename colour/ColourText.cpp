#include "colour/ColourText.h"
#include "colour/ColourCatalogue.h"
#include "colour/SafeText.h"

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace ColourText
{
namespace
{

using View = std::string_view;

using SafeText::isBlank;
bool isDigit (char c)                  { return c >= '0' && c <= '9'; }
bool isLetter (char c)                 { return c >= 'a' && c <= 'z'; }

View trimmed (View s)
{
    while (! s.empty() && isBlank ((juce::juce_wchar) s.front()))  s.remove_prefix (1);
    while (! s.empty() && isBlank ((juce::juce_wchar) s.back()))   s.remove_suffix (1);
    return s;
}

bool startsWith (View s, View prefix)  { return s.substr (0, prefix.size()) == prefix; }

bool consume (View& s, View prefix)
{
    if (! startsWith (s, prefix))
        return false;

    s.remove_prefix (prefix.size());
    return true;
}

// The text, lower-cased, without the blanks around it; nothing when it is
// longer than maxLength or holds anything but printable ASCII. Stops reading
// as soon as that is clear, so a huge clipboard costs no more than a short one.
// Walks the bytes, not the characters: text from a clipboard may be malformed
// UTF-8, and JUCE's character steps can then run past its end.
std::optional<std::string> significantPart (const juce::String& text)
{
    std::string result;
    auto* p = text.toRawUTF8();

    while (isBlank ((unsigned char) *p))
        ++p;

    for (; *p != 0; ++p)
    {
        const auto c = (unsigned char) *p;

        if (isBlank (c))
        {
            if ((int) result.size() < maxLength)
                result += ' ';

            continue;
        }

        if (c < 0x21 || c > 0x7e || (int) result.size() >= maxLength)
            return std::nullopt;

        // ASCII only by now, so its own lower case will do
        result += (char) (c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }

    return std::string (trimmed (result));
}

// The value of one to eight hex digits, nothing else
std::optional<juce::uint32> hexValue (View digits)
{
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;

    juce::uint32 value = 0;

    for (auto c : digits)
    {
        const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) c);

        if (digit < 0)
            return std::nullopt;

        value = (value << 4) | (juce::uint32) digit;
    }

    return value;
}

juce::Colour fromRGBA (juce::uint32 r, juce::uint32 g, juce::uint32 b, juce::uint32 a)
{
    return juce::Colour ((juce::uint8) r, (juce::uint8) g, (juce::uint8) b, (juce::uint8) a);
}

// #rgb, #rgba, #rrggbb, #rrggbbaa: alpha last, as CSS has it
std::optional<juce::Colour> cssHex (View digits)
{
    const auto value = hexValue (digits);

    if (! value)
        return std::nullopt;

    const auto nibble = [&] (int i) { return ((*value >> (4 * i)) & 0xf) * 0x11; };
    const auto byte   = [&] (int i) { return (*value >> (8 * i)) & 0xff; };

    switch (digits.size())
    {
        case 3:  return fromRGBA (nibble (2), nibble (1), nibble (0), 0xff);
        case 4:  return fromRGBA (nibble (3), nibble (2), nibble (1), nibble (0));
        case 6:  return fromRGBA (byte (2), byte (1), byte (0), 0xff);
        case 8:  return fromRGBA (byte (3), byte (2), byte (1), byte (0));
        default: return std::nullopt;
    }
}

// 0xaarrggbb as JUCE writes it; 0xrrggbb is taken as opaque
std::optional<juce::Colour> juceHex (View digits)
{
    const auto value = hexValue (digits);

    if (! value || (digits.size() != 6 && digits.size() != 8))
        return std::nullopt;

    return juce::Colour (digits.size() == 6 ? (*value | 0xff000000u) : *value);
}

// An integer literal as C++ reads one (the text is lower-cased already):
// decimal, octal after a leading 0, hex after 0x, binary after 0b; digits
// may stand apart by single quotes; u, l and ll may follow, in either
// order. Nothing above 0xffffffff: no JUCE colour takes more.
struct IntegerLiteral
{
    juce::uint64 value = 0;
    int base = 10;
    int digits = 0;         // written, leading zeros included, quotes not
};

std::optional<IntegerLiteral> integerLiteral (View s)
{
    for (View suffix : { "ull", "llu", "ul", "lu", "ll", "u", "l" })
    {
        if (s.size() > suffix.size() && s.substr (s.size() - suffix.size()) == suffix)
        {
            s.remove_suffix (suffix.size());
            break;
        }
    }

    IntegerLiteral literal;

    if (consume (s, "0x"))
        literal.base = 16;
    else if (consume (s, "0b"))
        literal.base = 2;
    else if (s.size() > 1 && s.front() == '0')
    {
        literal.base = 8;
        literal.digits = 1;
        s.remove_prefix (1);

        if (! s.empty() && s.front() == '\'')     // 0'17: a quote may follow the leading 0
            s.remove_prefix (1);
    }

    if (s.empty())
        return std::nullopt;

    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] == '\'')
        {
            // between two digits only
            if (i == 0 || i + 1 == s.size() || s[i + 1] == '\'')
                return std::nullopt;

            continue;
        }

        const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) s[i]);

        if (digit < 0 || digit >= literal.base)
            return std::nullopt;

        literal.value = literal.value * (juce::uint64) literal.base + (juce::uint64) digit;
        ++literal.digits;

        if (literal.value > 0xffffffffu)
            return std::nullopt;
    }

    return literal;
}

// A CSS number: an optional sign, digits with an optional fraction (".5"
// and, more leniently than CSS, "5."), and an optional exponent ("1e2",
// "2.5E-1")
std::optional<double> number (View s)
{
    if (s.empty() || s.size() > 24)
        return std::nullopt;

    const auto negative = s.front() == '-';

    if (negative || s.front() == '+')
        s.remove_prefix (1);

    double mantissa = 0.0;
    int scale = 0;              // a power of ten to apply
    bool anyDigit = false, inFraction = false;

    while (! s.empty() && s.front() != 'e')
    {
        const auto c = s.front();
        s.remove_prefix (1);

        if (c == '.' && ! inFraction)
        {
            inFraction = true;
        }
        else if (isDigit (c))
        {
            anyDigit = true;
            mantissa = mantissa * 10.0 + (c - '0');

            if (inFraction)
                --scale;
        }
        else
        {
            return std::nullopt;
        }
    }

    if (! anyDigit)
        return std::nullopt;

    if (consume (s, "e"))
    {
        const auto negativeExponent = consume (s, "-");

        if (! negativeExponent)
            consume (s, "+");

        if (s.empty() || s.size() > 4)
            return std::nullopt;

        int exponent = 0;

        for (auto c : s)
        {
            if (! isDigit (c))
                return std::nullopt;

            exponent = exponent * 10 + (c - '0');
        }

        scale += negativeExponent ? -exponent : exponent;
    }

    const auto value = mantissa * std::pow (10.0, scale);
    return negative ? -value : value;
}

std::vector<View> split (View s, char separator)
{
    std::vector<View> parts;

    for (;;)
    {
        const auto at = s.find (separator);
        parts.push_back (trimmed (s.substr (0, at)));

        if (at == View::npos)
            return parts;

        s.remove_prefix (at + 1);
    }
}

std::vector<View> splitOnBlanks (View s)
{
    std::vector<View> parts;

    while (! (s = trimmed (s)).empty())
    {
        const auto at = s.find (' ');
        parts.push_back (s.substr (0, at));
        s.remove_prefix (at == View::npos ? s.size() : at);
    }

    return parts;
}

// What follows a function's name: "(" arguments ")" and nothing after it
std::optional<View> arguments (View s)
{
    s = trimmed (s);

    if (s.size() < 2 || s.front() != '(' || s.back() != ')')
        return std::nullopt;

    return trimmed (s.substr (1, s.size() - 2));
}

//==============================================================================
// Colour::fromString ("…") as JUCE reads its string: every hex digit in it
// counts and anything else is skipped, and the last eight digits are ARGB,
// so "#febc27" (six digits) is transparent
std::optional<Reading> fromString (View s)
{
    const auto args = arguments (s);

    if (! args || args->size() < 2 || args->front() != '"' || args->back() != '"')
        return std::nullopt;

    const auto text = args->substr (1, args->size() - 2);

    if (text.find_first_of ("\"\\") != View::npos)
        return std::nullopt;

    juce::uint32 value = 0;
    int digits = 0;

    for (auto c : text)
    {
        const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) c);

        if (digit >= 0)
        {
            value = (value << 4) | (juce::uint32) digit;
            ++digits;
        }
    }

    return Reading { juce::Colour (value), value != 0 && digits < 7 };
}

//==============================================================================
// juce::Colour (0xff1e90ff), Colour::fromRGB (30, 144, 255),
// Colour::fromRGBA (30, 144, 255, 128), Colour::fromString ("ff1e90ff"):
// the values JUCE would build
std::optional<Reading> juceCode (View s)
{
    if (consume (s, "::fromstring"))
        return fromString (s);

    const auto constructor = consume (s, "::fromrgba") ? 4 : consume (s, "::fromrgb") ? 3 : 1;
    const auto args = arguments (s);

    if (! args)
        return std::nullopt;

    const auto parts = split (*args, ',');

    if ((int) parts.size() != constructor)
        return std::nullopt;

    if (constructor == 1)
    {
        // Colour (uint32): ARGB exactly as written, so 0x1e90ff is transparent
        const auto literal = integerLiteral (parts[0]);

        if (! literal)
            return std::nullopt;

        // Alpha left out: JUCE reads 0x1e90ff as 0x001e90ff, so the colour is
        // transparent (deliberate only when all eight digits say so)
        const auto alphaLeftOut = literal->value != 0 && literal->value <= 0xffffffu
                                    && ! (literal->base == 16 && literal->digits >= 8);
        return Reading { juce::Colour ((juce::uint32) literal->value), alphaLeftOut };
    }

    juce::uint32 channels[4] { 0, 0, 0, 0xff };

    for (size_t i = 0; i < parts.size(); ++i)
    {
        const auto literal = integerLiteral (parts[i]);

        if (! literal || literal->value > 0xff)
            return std::nullopt;

        channels[i] = (juce::uint32) literal->value;
    }

    return Reading { fromRGBA (channels[0], channels[1], channels[2], channels[3]) };
}

// The arguments of a CSS colour function: three values and an optional
// alpha, either comma-separated or, as CSS Color 4 allows, separated by
// blanks with the alpha after a '/'
std::optional<std::vector<View>> cssArguments (View s)
{
    const auto args = arguments (s);

    if (! args)
        return std::nullopt;

    std::vector<View> parts;

    if (args->find (',') != View::npos)
    {
        parts = split (*args, ',');

        for (auto part : parts)
            if (part.empty() || part.find (' ') != View::npos)
                return std::nullopt;
    }
    else
    {
        const auto slashed = split (*args, '/');

        if (slashed.size() > 2)
            return std::nullopt;

        parts = splitOnBlanks (slashed[0]);

        if (parts.size() != 3)
            return std::nullopt;

        if (slashed.size() == 2)
        {
            if (slashed[1].empty() || slashed[1].find (' ') != View::npos)
                return std::nullopt;

            parts.push_back (slashed[1]);
        }
    }

    if (parts.size() != 3 && parts.size() != 4)
        return std::nullopt;

    return parts;
}

// A value between 0 and `full`, as a number or a percentage of `full`
std::optional<double> amount (View s, double full, bool numberAllowed = true)
{
    const auto percent = ! s.empty() && s.back() == '%';

    if (percent)
        s.remove_suffix (1);
    else if (! numberAllowed)
        return std::nullopt;

    auto value = number (s);

    if (! value)
        return std::nullopt;

    if (percent)
        *value = *value * full / 100.0;     // not full / 100 first: 50% of 255 is 127.5, to round up

    if (*value < 0.0 || *value > full)
        return std::nullopt;

    return value;
}

// CSS Color 4's "none", a missing value, which counts as 0; the blank-
// separated syntax only
bool isNone (View part, View function)
{
    return part == "none" && function.find (',') == View::npos;
}

std::optional<juce::uint32> alphaByte (const std::vector<View>& parts, View function)
{
    if (parts.size() < 4)
        return 0xffu;

    if (isNone (parts[3], function))
        return 0u;

    const auto alpha = amount (parts[3], 1.0);

    if (! alpha)
        return std::nullopt;

    return (juce::uint32) std::lround (*alpha * 255.0);
}

std::optional<juce::Colour> cssRgb (View s)
{
    const auto parts = cssArguments (s);

    if (! parts)
        return std::nullopt;

    juce::uint32 channels[3];

    for (int i = 0; i < 3; ++i)
    {
        const auto part = (*parts)[(size_t) i];
        const auto value = isNone (part, s) ? std::optional<double> (0.0) : amount (part, 255.0);

        if (! value)
            return std::nullopt;

        channels[i] = (juce::uint32) std::lround (*value);
    }

    const auto alpha = alphaByte (*parts, s);

    if (! alpha)
        return std::nullopt;

    return fromRGBA (channels[0], channels[1], channels[2], *alpha);
}

// A hue in degrees: a number, or one with deg, grad, rad or turn
std::optional<double> hue (View s)
{
    struct Unit { View suffix; double degrees; };
    static constexpr Unit units[] { { "deg", 1.0 }, { "grad", 0.9 }, { "rad", 180.0 / juce::MathConstants<double>::pi },
                                    { "turn", 360.0 } };
    double perUnit = 1.0;

    for (const auto& unit : units)
    {
        if (s.size() > unit.suffix.size() && s.substr (s.size() - unit.suffix.size()) == unit.suffix)
        {
            s.remove_suffix (unit.suffix.size());
            perUnit = unit.degrees;
            break;
        }
    }

    const auto value = number (s);

    if (! value)
        return std::nullopt;

    return std::fmod (std::fmod (*value * perUnit, 360.0) + 360.0, 360.0);
}

// CSS Color 4's hslToRgb
std::optional<juce::Colour> cssHsl (View s)
{
    const auto parts = cssArguments (s);

    if (! parts)
        return std::nullopt;

    // Commas: saturation and lightness must be percentages; blanks: CSS
    // Color 4 also takes plain numbers, meaning the same
    const auto modern = s.find (',') == View::npos;
    const auto zero = std::optional<double> (0.0);
    const auto h = isNone ((*parts)[0], s) ? zero : hue ((*parts)[0]);
    const auto saturation = isNone ((*parts)[1], s) ? zero : amount ((*parts)[1], 100.0, modern);
    const auto lightness  = isNone ((*parts)[2], s) ? zero : amount ((*parts)[2], 100.0, modern);
    const auto alpha = alphaByte (*parts, s);

    if (! h || ! saturation || ! lightness || ! alpha)
        return std::nullopt;

    const auto sat = *saturation / 100.0, light = *lightness / 100.0;

    const auto channel = [&] (double n)
    {
        const auto k = std::fmod (n + *h / 30.0, 12.0);
        const auto a = sat * std::min (light, 1.0 - light);
        const auto value = light - a * std::max (-1.0, std::min ({ k - 3.0, 9.0 - k, 1.0 }));
        return (juce::uint32) std::lround (juce::jlimit (0.0, 1.0, value) * 255.0);
    };

    return fromRGBA (channel (0), channel (8), channel (4), *alpha);
}

// A JUCE colour name; gray, as CSS also spells it, is grey
std::optional<juce::Colour> colourName (View s)
{
    if (s.empty() || s.size() > 32)
        return std::nullopt;

    for (auto c : s)
        if (! isLetter (c))
            return std::nullopt;

    auto name = juce::String (std::string (s)).replace ("gray", "grey");

    const auto* swatch = ColourCatalogue::findByName (name);

    if (swatch == nullptr)
        return std::nullopt;

    // JUCE's own table, where it has the name (it lacks the two transparent
    // ones, which only exist as constants)
    const auto opaqueBlack = juce::Colour (0xff000000), transparentBlack = juce::Colour();
    const auto found = juce::Colours::findColourForName (name, opaqueBlack);
    return found == juce::Colours::findColourForName (name, transparentBlack) ? found : swatch->colour;
}

std::optional<Reading> asReading (std::optional<juce::Colour> colour)
{
    if (colour)
        return Reading { *colour };

    return std::nullopt;
}

} // namespace

//==============================================================================
std::optional<Reading> read (const juce::String& text)
{
    const auto significant = significantPart (text);

    if (! significant)
        return std::nullopt;

    View s (*significant);

    if (! s.empty() && (s.back() == ';' || s.back() == ','))
        s = trimmed (s.substr (0, s.size() - 1));

    if (consume (s, "#"))
        return asReading (cssHex (s));

    if (consume (s, "0x"))
        return asReading (juceHex (s));

    if (consume (s, "rgba") || consume (s, "rgb"))
        return asReading (cssRgb (s));

    if (consume (s, "hsla") || consume (s, "hsl"))
        return asReading (cssHsl (s));

    if (s.size() == 6 && hexValue (s))
        return asReading (juceHex (s));

    consume (s, "juce::");

    if (consume (s, "colours::"))
        return asReading (colourName (s));

    if (consume (s, "colour"))
        return juceCode (s);

    return asReading (colourName (s));
}

std::optional<juce::Colour> parse (const juce::String& text)
{
    if (const auto reading = read (text))
        return reading->colour;

    return std::nullopt;
}

} // namespace ColourText
