#include "scan/ColourLiterals.h"

#include "colour/ColourCatalogue.h"
#include "colour/ColourText.h"
#include "colour/SafeText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace ColourLiterals
{
namespace
{

using CppTokens::Kind;
using CppTokens::Token;

constexpr size_t none = (size_t) -1;

// An argument list longer than this is not a colour's
constexpr size_t maxArgumentTokens = 256;

//==============================================================================
// What an argument is to C++, as far as choosing between JUCE's overloads goes
enum class Type { uint8, integer, floatType, doubleType, string };

struct Value
{
    Type type = Type::integer;
    std::int64_t integer = 0;
    double real = 0;

    int hexDigits = 0;              // of the hex number it came from
    size_t token = none;            // the number or string it came from
};

// What a JUCE parameter is
enum class Parameter { uint8, floatType, uint32 };

bool isHex (char c)  { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::optional<Value> readNumber (std::string text)
{
    std::string digits;

    for (auto c : text)
        if (c != '\'')
            digits += c;

    const bool hex = digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    const bool binary = digits.size() > 1 && digits[0] == '0' && (digits[1] == 'b' || digits[1] == 'B');
    const bool floating = hex ? digits.find_first_of (".pP") != std::string::npos
                              : ! binary && digits.find_first_of (".eE") != std::string::npos;

    Value value;

    if (floating)
    {
        // A suffix f is a float; none or l a double (long double reads as one)
        auto body = digits;
        value.type = Type::doubleType;

        if (! body.empty() && (body.back() == 'f' || body.back() == 'F'))
        {
            body.pop_back();
            value.type = Type::floatType;
        }
        else if (! body.empty() && (body.back() == 'l' || body.back() == 'L'))
        {
            body.pop_back();
        }

        const auto* first = body.data() + (hex ? 2 : 0);
        const auto* last = body.data() + body.size();
        const auto result = std::from_chars (first, last, value.real, hex ? std::chars_format::hex : std::chars_format::general);

        if (result.ec != std::errc() || result.ptr != last || ! std::isfinite (value.real))
            return std::nullopt;

        return value;
    }

    const int base = hex ? 16 : binary ? 2 : (digits.size() > 1 && digits[0] == '0') ? 8 : 10;
    size_t i = hex || binary ? 2 : 0;
    const auto start = i;
    std::uint64_t number = 0;

    for (; i < digits.size(); ++i)
    {
        const auto c = digits[i];
        const int digit = c >= '0' && c <= '9' ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;

        if (digit < 0 || digit >= base)
            break;

        if (number > (UINT64_MAX - (std::uint64_t) digit) / (std::uint64_t) base)
            return std::nullopt;

        number = number * (std::uint64_t) base + (std::uint64_t) digit;
    }

    if ((i == start && base != 8) || number > (std::uint64_t) INT64_MAX)
        return std::nullopt;

    // What may follow: u, l, ll, z in any mix
    for (size_t k = i; k < digits.size(); ++k)
        if (std::string_view ("uUlLzZ").find (digits[k]) == std::string_view::npos)
            return std::nullopt;

    value.integer = (std::int64_t) number;
    value.hexDigits = hex ? (int) (i - start) : 0;
    return value;
}

// A cast's target, by the spellings JUCE code uses
std::optional<Type> typeNamed (const std::string& name)
{
    static const std::vector<std::pair<const char*, Type>> types {
        { "uint8", Type::uint8 }, { "juce::uint8", Type::uint8 }, { "uint8_t", Type::uint8 },
        { "std::uint8_t", Type::uint8 }, { "unsigned char", Type::uint8 }, { "juce::uint8_t", Type::uint8 },
        { "float", Type::floatType },
        { "double", Type::doubleType }, { "long double", Type::doubleType },
        { "int", Type::integer }, { "unsigned", Type::integer }, { "unsigned int", Type::integer },
        { "long", Type::integer }, { "unsigned long", Type::integer }, { "size_t", Type::integer },
        { "uint32", Type::integer }, { "juce::uint32", Type::integer }, { "uint32_t", Type::integer },
        { "std::uint32_t", Type::integer }, { "int32", Type::integer }, { "juce::int32", Type::integer },
        { "int32_t", Type::integer }, { "std::int32_t", Type::integer }, { "juce::uint32_t", Type::integer } };

    for (const auto& [spelt, type] : types)
        if (name == spelt)
            return type;

    return std::nullopt;
}

bool isReal (const Value& v)  { return v.type == Type::floatType || v.type == Type::doubleType; }

// Whether C++ can convert the value to an integer or a float at all: a
// floating value beyond their range has no defined conversion, and so no
// colour to read
bool fitsInteger (const Value& v)  { return ! isReal (v) || std::abs (v.real) < 9.2e18; }
bool fitsFloat (const Value& v)    { return ! isReal (v) || std::abs (v.real) <= (double) std::numeric_limits<float>::max(); }

std::optional<Value> cast (Value value, Type target)
{
    const bool wasReal = isReal (value);

    switch (target)
    {
        case Type::uint8:
        case Type::integer:
            if (! fitsInteger (value))
                return std::nullopt;

            if (wasReal)
                value.integer = (std::int64_t) std::trunc (value.real);

            if (target == Type::uint8)
                value.integer &= 0xff;

            break;

        case Type::floatType:
            if (! fitsFloat (value))
                return std::nullopt;

            value.real = (double) (float) (wasReal ? value.real : (double) value.integer);
            break;

        case Type::doubleType:
            if (! wasReal)
                value.real = (double) value.integer;
            break;

        case Type::string:
            break;
    }

    value.type = target;
    return value;
}

juce::uint8 asUint8 (const Value& v)
{
    const bool real = v.type == Type::floatType || v.type == Type::doubleType;
    return (juce::uint8) ((real ? (std::int64_t) std::trunc (v.real) : v.integer) & 0xff);
}

float asFloat (const Value& v)
{
    const bool real = v.type == Type::floatType || v.type == Type::doubleType;
    return real ? (float) v.real : (float) v.integer;
}

juce::uint32 asUint32 (const Value& v)
{
    const bool real = v.type == Type::floatType || v.type == Type::doubleType;
    return (juce::uint32) ((real ? (std::int64_t) std::trunc (v.real) : v.integer) & 0xffffffff);
}

// 0 for an exact match, 1 for a conversion, as C++ ranks them; -1 where the
// argument cannot be passed at all
int rank (const Value& v, Parameter p)
{
    if (v.type == Type::string || ! (p == Parameter::floatType ? fitsFloat (v) : fitsInteger (v)))
        return -1;

    return (v.type == Type::uint8 && p == Parameter::uint8) || (v.type == Type::floatType && p == Parameter::floatType) ? 0 : 1;
}

// Which of the overloads C++ would call with `args`, or -1 when none or
// more than one would do
int choose (const std::vector<std::vector<Parameter>>& overloads, const std::vector<Value>& args)
{
    std::vector<std::vector<int>> ranks;
    std::vector<bool> viable;

    for (const auto& overload : overloads)
    {
        std::vector<int> r;
        bool ok = overload.size() == args.size();

        for (size_t i = 0; ok && i < args.size(); ++i)
        {
            r.push_back (rank (args[i], overload[i]));
            ok = r.back() >= 0;
        }

        ranks.push_back (r);
        viable.push_back (ok);
    }

    // The best is no worse than every other for each argument, and better
    // for at least one
    for (size_t c = 0; c < overloads.size(); ++c)
    {
        if (! viable[c])
            continue;

        bool best = true;

        for (size_t d = 0; d < overloads.size() && best; ++d)
        {
            if (d == c || ! viable[d])
                continue;

            bool noWorse = true, better = false;

            for (size_t i = 0; i < args.size(); ++i)
            {
                noWorse = noWorse && ranks[c][i] <= ranks[d][i];
                better = better || ranks[c][i] < ranks[d][i];
            }

            best = noWorse && better;
        }

        if (best)
            return (int) c;
    }

    return -1;
}

//==============================================================================
class Reader
{
public:
    Reader (std::string_view sourceToRead, const std::vector<Token>& tokensToRead, Found& resultToFill)
        : source (sourceToRead), tokens (tokensToRead), result (resultToFill)
    {
    }

    void readAll()
    {
        for (size_t k = 0; k < tokens.size(); ++k)
        {
            const auto& token = tokens[k];

            if (token.kind == Kind::string)
            {
                if (k == fromStringArgument)
                    continue;

                findCss (token);
            }
            else if (isWord (k, "Colour"))
            {
                readColour (k);
            }
            else if (isWord (k, "Colours"))
            {
                readName (k);
            }
        }

        std::sort (result.literals.begin(), result.literals.end(),
                   [] (const Literal& a, const Literal& b) { return a.begin < b.begin; });
    }

private:
    std::string_view source;
    const std::vector<Token>& tokens;
    Found& result;
    size_t fromStringArgument = none;

    std::string_view text (size_t k) const  { return CppTokens::text (source, tokens[k]); }

    bool is (size_t k, char c) const
    {
        return k < tokens.size() && tokens[k].kind == Kind::punctuation && source[tokens[k].begin] == c;
    }

    bool isWord (size_t k, std::string_view word) const
    {
        if (k >= tokens.size() || tokens[k].kind != Kind::identifier)
            return false;

        return tokens[k].spliced ? CppTokens::spelling (source, tokens[k]) == word : text (k) == word;
    }

    bool isScope (size_t k) const
    {
        return is (k, ':') && is (k + 1, ':') && tokens[k].end == tokens[k + 1].begin;
    }

    // Where the name at `k` starts with its qualification, when it names
    // JUCE's (Colour, juce::Colour, ::juce::Colour); none for another's
    // (MyTheme::Colour) or for a member (x.Colour)
    size_t startOfJuceName (size_t k) const
    {
        if (k >= 1 && (is (k - 1, '.') || (is (k - 1, '>') && k >= 2 && is (k - 2, '-'))))
            return none;

        if (k >= 1 && (isWord (k - 1, "class") || isWord (k - 1, "struct") || isWord (k - 1, "enum") || is (k - 1, '~')))
            return none;

        if (k < 2 || ! isScope (k - 2))
            return k;

        if (k < 3 || ! isWord (k - 3, "juce"))
            return none;

        return k >= 5 && isScope (k - 5) && ! (k >= 6 && tokens[k - 6].kind == Kind::identifier) ? k - 5 : k - 3;
    }

    // The bracket that closes the one at `open`, or none within reach
    size_t closing (size_t open) const
    {
        int depth = 0;

        for (size_t k = open; k < tokens.size() && k <= open + maxArgumentTokens; ++k)
        {
            if (tokens[k].kind != Kind::punctuation)
                continue;

            const auto c = source[tokens[k].begin];

            if (c == '(' || c == '[' || c == '{')
                ++depth;
            else if (c == ')' || c == ']' || c == '}')
            {
                if (--depth == 0)
                    return k;
            }
            else if (c == ';')
                return none;
        }

        return none;
    }

    // The arguments between the brackets at `open` and `close`, as ranges
    std::vector<std::pair<size_t, size_t>> arguments (size_t open, size_t close) const
    {
        std::vector<std::pair<size_t, size_t>> ranges;

        if (close == open + 1)
            return ranges;

        int depth = 0;
        size_t start = open + 1;

        for (size_t k = open + 1; k < close; ++k)
        {
            if (tokens[k].kind != Kind::punctuation)
                continue;

            const auto c = source[tokens[k].begin];
            depth += (c == '(' || c == '[' || c == '{') ? 1 : (c == ')' || c == ']' || c == '}') ? -1 : 0;

            if (c == ',' && depth == 0)
            {
                ranges.emplace_back (start, k);
                start = k + 1;
            }
        }

        ranges.emplace_back (start, close);
        return ranges;
    }

    // A parameter's declaration (float hue, const Colour&) rather than an
    // argument: a definition or declaration of a function, not a call
    bool isParameter (size_t a, size_t b) const
    {
        if (b - a < 2 || tokens[a].kind != Kind::identifier)
            return false;

        return tokens[a + 1].kind == Kind::identifier || ((is (a + 1, '&') || is (a + 1, '*')) && b - a == 2);
    }

    // The type named by tokens a…b (uint8, juce::uint8, unsigned char)
    std::optional<Type> typeOf (size_t a, size_t b) const
    {
        if (a >= b || b - a > 5)
            return std::nullopt;

        std::string name;

        for (size_t k = a; k < b; ++k)
        {
            if (tokens[k].kind == Kind::identifier)
            {
                if (! name.empty() && std::isalpha ((unsigned char) name.back()))
                    name += ' ';

                name += text (k);
            }
            else if (isScope (k))
            {
                name += "::";
                ++k;
            }
            else
                return std::nullopt;
        }

        return typeNamed (name);
    }

    // The value of tokens a…b when they are a literal: a number or string, a
    // sign, brackets and casts around one
    std::optional<Value> evaluate (size_t a, size_t b, int depth = 0) const
    {
        if (a >= b || depth > 8)
            return std::nullopt;

        if (b - a == 1)
        {
            if (tokens[a].kind == Kind::number)
            {
                auto value = readNumber (CppTokens::spelling (source, tokens[a]));

                if (value)
                    value->token = a;

                return value;
            }

            if (tokens[a].kind == Kind::string)
            {
                Value value;
                value.type = Type::string;
                value.token = a;
                return value;
            }

            return std::nullopt;
        }

        if (is (a, '+') || is (a, '-'))
        {
            auto value = evaluate (a + 1, b, depth + 1);

            if (! value || value->type == Type::string)
                return std::nullopt;

            if (is (a, '-'))
            {
                value->integer = -value->integer;
                value->real = -value->real;
            }

            // A sign promotes a uint8 to int
            if (value->type == Type::uint8)
                value->type = Type::integer;

            return value;
        }

        if (is (a, '('))
        {
            const auto close = closing (a);

            if (close == b - 1)
                return evaluate (a + 1, b - 1, depth + 1);

            if (close != none && close < b)
                if (const auto type = typeOf (a + 1, close))
                    if (auto value = evaluate (close + 1, b, depth + 1); value && value->type != Type::string)
                        return cast (*value, *type);

            return std::nullopt;
        }

        if (isWord (a, "static_cast") && is (a + 1, '<'))
        {
            for (size_t g = a + 2; g + 1 < b; ++g)
            {
                if (! is (g, '>'))
                    continue;

                const auto type = typeOf (a + 2, g);

                if (type && is (g + 1, '(') && closing (g + 1) == b - 1)
                    if (auto value = evaluate (g + 2, b - 1, depth + 1); value && value->type != Type::string)
                        return cast (*value, *type);

                return std::nullopt;
            }

            return std::nullopt;
        }

        // uint8 (128), float {0.5f}
        for (size_t p = a + 1; p < b; ++p)
        {
            if (! (is (p, '(') || is (p, '{')))
                continue;

            const auto type = typeOf (a, p);

            if (type && closing (p) == b - 1)
                if (auto value = evaluate (p + 1, b - 1, depth + 1); value && value->type != Type::string)
                    return cast (*value, *type);

            return std::nullopt;
        }

        return std::nullopt;
    }

    // The values of all the arguments, or nothing if one is not a literal;
    // `declaration` when they are a function's parameters instead
    std::optional<std::vector<Value>> evaluateAll (size_t open, size_t close, bool& declaration) const
    {
        std::vector<Value> values;
        declaration = false;

        for (const auto& [a, b] : arguments (open, close))
        {
            if (isParameter (a, b))
            {
                declaration = true;
                return std::nullopt;
            }

            const auto value = evaluate (a, b);

            if (! value)
                return std::nullopt;

            values.push_back (*value);
        }

        return values;
    }

    //==============================================================================
    void add (Literal literal, size_t last)
    {
        // A .withAlpha (…) after it is part of the colour
        if (is (last + 1, '.') && isWord (last + 2, "withAlpha") && is (last + 3, '('))
        {
            const auto close = closing (last + 3);

            if (close == none)
                return;

            bool declaration = false;
            const auto args = evaluateAll (last + 3, close, declaration);
            const auto chosen = args ? choose ({ { Parameter::uint8 }, { Parameter::floatType } }, *args) : -1;

            if (chosen < 0)
            {
                ++result.skipped;
                return;
            }

            literal.colour = chosen == 0 ? literal.colour.withAlpha (asUint8 ((*args)[0]))
                                         : literal.colour.withAlpha (asFloat ((*args)[0]));
            literal.withAlpha = true;
            literal.alphaLeftOut = false;
            last = close;
        }

        literal.end = tokens[last].end;

        if (literal.replaceEnd == 0)
        {
            literal.replaceBegin = literal.begin;
            literal.replaceEnd = literal.end;
        }

        result.literals.push_back (std::move (literal));
    }

    // "ff" before the six digits of a number or a string, as was meant
    void markAlphaLeftOut (Literal& literal, size_t token, size_t digitsAt)
    {
        const auto spelt = CppTokens::spelling (source, tokens[token]);
        const bool upper = spelt.find_first_of ("ABCDEF", digitsAt) != std::string::npos
                        && spelt.find_first_of ("abcdef", digitsAt) == std::string::npos;

        literal.alphaLeftOut = true;
        literal.fixBegin = tokens[token].begin;
        literal.fixEnd = tokens[token].end;
        literal.fixText = spelt.substr (0, digitsAt) + (upper ? "FF" : "ff") + spelt.substr (digitsAt);
    }

    void readColour (size_t k)
    {
        const auto start = startOfJuceName (k);

        if (start == none)
            return;

        Literal literal;
        literal.begin = tokens[start].begin;

        // Colour::fromRGB (…) and the other factories
        if (isScope (k + 1) && k + 3 < tokens.size() && tokens[k + 3].kind == Kind::identifier && is (k + 4, '('))
        {
            static const std::vector<std::pair<const char*, Form>> factories {
                { "fromRGB", Form::fromRGB }, { "fromRGBA", Form::fromRGBA }, { "fromFloatRGBA", Form::fromFloatRGBA },
                { "fromHSV", Form::fromHSV }, { "fromHSL", Form::fromHSL }, { "fromString", Form::fromString } };

            const auto name = text (k + 3);
            const auto factory = std::find_if (factories.begin(), factories.end(),
                                               [name] (const auto& f) { return name == f.first; });

            if (factory == factories.end())
                return;

            const auto open = k + 4;
            const auto close = closing (open);

            if (close == none)
                return;

            literal.form = factory->second;
            bool declaration = false;
            const auto args = evaluateAll (open, close, declaration);

            if (declaration)
                return;

            if (args && readFactory (literal, *args))
                add (std::move (literal), close);
            else
                ++result.skipped;

            return;
        }

        // Colour (…), Colour {…}, and a declaration: Colour name (…)
        auto open = k + 1;
        const bool declarator = k + 1 < tokens.size() && tokens[k + 1].kind == Kind::identifier;

        if (declarator)
            ++open;

        if (! (is (open, '(') || is (open, '{')))
            return;

        const auto close = closing (open);

        if (close == none || close == open + 1)
            return;

        bool declaration = false;
        const auto args = evaluateAll (open, close, declaration);

        if (declaration)
            return;

        if (! args || ! readConstructor (literal, *args))
        {
            // A declaration's brackets may hold a function's parameters: only
            // a call's arguments count as skipped
            if (! declarator)
                ++result.skipped;

            return;
        }

        if (declarator)
        {
            literal.replaceBegin = tokens[open + 1].begin;
            literal.replaceEnd = tokens[close - 1].end;
            literal.end = tokens[close].end;
            result.literals.push_back (std::move (literal));
            return;
        }

        add (std::move (literal), close);
    }

    bool readConstructor (Literal& literal, const std::vector<Value>& args)
    {
        using P = Parameter;

        switch (args.size())
        {
            case 1:
            {
                if (choose ({ { P::uint32 } }, args) != 0)
                    return false;

                literal.form = Form::argb;
                literal.colour = juce::Colour (asUint32 (args[0]));

                if (args[0].hexDigits == 6 && args[0].token != none)
                    markAlphaLeftOut (literal, args[0].token, CppTokens::spelling (source, tokens[args[0].token]).find_first_of ("xX") + 1);

                return true;
            }

            case 3:
                if (choose ({ { P::uint8, P::uint8, P::uint8 } }, args) != 0)
                    return false;

                literal.form = Form::rgb;
                literal.colour = juce::Colour (asUint8 (args[0]), asUint8 (args[1]), asUint8 (args[2]));
                return true;

            case 4:
            {
                const auto chosen = choose ({ { P::uint8, P::uint8, P::uint8, P::uint8 },
                                              { P::uint8, P::uint8, P::uint8, P::floatType },
                                              { P::floatType, P::floatType, P::floatType, P::uint8 },
                                              { P::floatType, P::floatType, P::floatType, P::floatType } }, args);
                switch (chosen)
                {
                    case 0:  literal.colour = juce::Colour (asUint8 (args[0]), asUint8 (args[1]), asUint8 (args[2]), asUint8 (args[3])); break;
                    case 1:  literal.colour = juce::Colour (asUint8 (args[0]), asUint8 (args[1]), asUint8 (args[2]), asFloat (args[3])); break;
                    case 2:  literal.colour = juce::Colour (asFloat (args[0]), asFloat (args[1]), asFloat (args[2]), asUint8 (args[3])); break;
                    case 3:  literal.colour = juce::Colour (asFloat (args[0]), asFloat (args[1]), asFloat (args[2]), asFloat (args[3])); break;
                    default: return false;
                }

                literal.form = chosen < 2 ? Form::rgba : Form::hsba;
                return true;
            }

            default:
                return false;
        }
    }

    bool readFactory (Literal& literal, const std::vector<Value>& args)
    {
        using P = Parameter;
        const std::vector<P> rgb (3, P::uint8), rgba (4, P::uint8), floats (4, P::floatType);

        switch (literal.form)
        {
            case Form::fromRGB:
                if (choose ({ rgb }, args) != 0)
                    return false;

                literal.colour = juce::Colour::fromRGB (asUint8 (args[0]), asUint8 (args[1]), asUint8 (args[2]));
                return true;

            case Form::fromRGBA:
                if (choose ({ rgba }, args) != 0)
                    return false;

                literal.colour = juce::Colour::fromRGBA (asUint8 (args[0]), asUint8 (args[1]), asUint8 (args[2]), asUint8 (args[3]));
                return true;

            case Form::fromFloatRGBA:
            case Form::fromHSV:
            case Form::fromHSL:
            {
                if (choose ({ floats }, args) != 0)
                    return false;

                const auto a = asFloat (args[0]), b = asFloat (args[1]), c = asFloat (args[2]), d = asFloat (args[3]);
                literal.colour = literal.form == Form::fromFloatRGBA ? juce::Colour::fromFloatRGBA (a, b, c, d)
                               : literal.form == Form::fromHSV       ? juce::Colour::fromHSV (a, b, c, d)
                                                                     : juce::Colour::fromHSL (a, b, c, d);
                return true;
            }

            case Form::fromString:
                return readFromString (literal, args);

            case Form::argb: case Form::rgb: case Form::rgba: case Form::hsba: case Form::name: case Form::css:
            case Form::greyLevel: case Form::colourScheme:
                break;
        }

        return false;
    }

    bool readFromString (Literal& literal, const std::vector<Value>& args)
    {
        if (args.size() != 1 || args[0].type != Type::string)
            return false;

        const auto& token = tokens[args[0].token];
        const auto content = source.substr (token.contentBegin, token.contentEnd - token.contentBegin);

        // An escape would need reading as the compiler does, and bytes that
        // are not UTF-8 JUCE reads one way in a release build and stops at
        // with an assertion in a debug one: neither is a literal here
        if ((! token.raw && content.find ('\\') != std::string_view::npos)
             || ! juce::CharPointer_UTF8::isValidString (content.data(), (int) content.size()))
            return false;

        fromStringArgument = args[0].token;
        literal.colour = juce::Colour::fromString (juce::String::fromUTF8 (content.data(), (int) content.size()));

        // JUCE reads the hex digits as a number: six of them give alpha 0
        size_t skip = content.rfind ('#', 0) == 0 ? 1 : (content.size() > 1 && content[0] == '0' && (content[1] == 'x' || content[1] == 'X')) ? 2 : 0;
        const auto digits = content.substr (skip);

        if (digits.size() == 6 && std::all_of (digits.begin(), digits.end(), isHex))
            markAlphaLeftOut (literal, args[0].token, token.contentBegin - token.begin + skip);

        return true;
    }

    void readName (size_t k)
    {
        const auto start = startOfJuceName (k);

        if (start == none || ! isScope (k + 1) || k + 3 >= tokens.size() || tokens[k + 3].kind != Kind::identifier)
            return;

        const auto name = CppTokens::spelling (source, tokens[k + 3]);
        const auto* swatch = ColourCatalogue::findByName (SafeText::fromBytes (name.data(), name.size()));

        // JUCE's names are all lower case: Colours::Red is someone else's
        if (swatch == nullptr || swatch->name.toStdString() != name)
            return;

        Literal literal;
        literal.form = Form::name;
        literal.begin = tokens[start].begin;
        literal.colour = swatch->colour;
        add (std::move (literal), k + 3);
    }

    //==============================================================================
    // CSS colours in a string: "#1e90ff", "rgb(30 144 255)", "hsl(…)"
    void findCss (const Token& token)
    {
        const auto begin = (size_t) token.contentBegin, end = (size_t) token.contentEnd;
        const auto isWordPart = [] (char c) { return std::isalnum ((unsigned char) c) || c == '_'; };

        for (size_t i = begin; i < end; ++i)
        {
            const auto c = source[i];
            size_t last = none;

            if (c == '#')
            {
                if (i > begin && (isWordPart (source[i - 1]) || source[i - 1] == '&'))
                    continue;

                auto j = i + 1;

                while (j < end && isHex (source[j]))
                    ++j;

                const auto digits = j - i - 1;

                if ((digits == 3 || digits == 4 || digits == 6 || digits == 8) && ! (j < end && isWordPart (source[j])))
                    last = j;
            }
            else if ((c == 'r' || c == 'R' || c == 'h' || c == 'H') && ! (i > begin && isWordPart (source[i - 1])))
            {
                const auto word = source.substr (i, std::min ((size_t) 5, end - i));
                const auto startsWith = [word] (std::string_view prefix)
                {
                    return word.size() >= prefix.size()
                        && std::equal (prefix.begin(), prefix.end(), word.begin(),
                                       [] (char p, char w) { return p == std::tolower ((unsigned char) w); });
                };

                if (startsWith ("rgb(") || startsWith ("rgba(") || startsWith ("hsl(") || startsWith ("hsla("))
                {
                    const auto close = source.substr (i, std::min ((size_t) ColourText::maxLength, end - i)).find (')');

                    if (close != std::string_view::npos)
                        last = i + close + 1;
                }
            }

            if (last == none)
                continue;

            const auto text = source.substr (i, last - i);

            if (const auto colour = ColourText::parse (SafeText::fromBytes (text.data(), text.size())))
            {
                Literal literal;
                literal.form = Form::css;
                literal.begin = literal.replaceBegin = (std::uint32_t) i;
                literal.end = literal.replaceEnd = (std::uint32_t) last;
                literal.colour = *colour;
                result.literals.push_back (std::move (literal));
                i = last - 1;
            }
        }
    }
};

} // namespace

//==============================================================================
const char* describe (Form form)
{
    switch (form)
    {
        case Form::argb:            return "Colour (argb)";
        case Form::rgb:             return "Colour (r, g, b)";
        case Form::rgba:            return "Colour (r, g, b, a)";
        case Form::hsba:            return "Colour (h, s, b, a)";
        case Form::fromRGB:         return "Colour::fromRGB";
        case Form::fromRGBA:        return "Colour::fromRGBA";
        case Form::fromFloatRGBA:   return "Colour::fromFloatRGBA";
        case Form::fromHSV:         return "Colour::fromHSV";
        case Form::fromHSL:         return "Colour::fromHSL";
        case Form::fromString:      return "Colour::fromString";
        case Form::name:            return "Colours::name";
        case Form::css:             return "CSS text";
        case Form::greyLevel:       return "Colour::greyLevel";
        case Form::colourScheme:    return "ColourScheme";
    }

    return "";
}

void find (std::string_view source, const std::vector<CppTokens::Token>& tokens, Found& result, const JuceVersion&)
{
    Reader (source, tokens, result).readAll();
}

} // namespace ColourLiterals
