/*
 * Finds the colours written as literals in C++ source that has already been split into tokens,
 * working out which JUCE overload the compiler would call so that the colour reported is the one
 * the program would get. Reader walks the tokens once: words such as Colour, Colours and
 * ColourScheme go to a reader for that form, and strings are searched for CSS colours. Arguments
 * pass through evaluate, which turns a token range into a Value, then choose, which ranks
 * overloads, and then the JUCE call itself. What is found is appended to the shared Found, with
 * calls that could not be read counted in skipped. Scheme roles and intended transparency are
 * settled last, since they need every literal found and sorted by position.
 */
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
#include <set>
#include <tuple>

namespace ColourLiterals
{
namespace
{

using CppTokens::Kind;
using CppTokens::Token;

// Stands for "no such token" wherever an index is returned. It is the largest size_t, so test for
// it before doing arithmetic: none + 1 wraps to 0, a valid index.
constexpr size_t none = (size_t) -1;

// An argument list longer than this is not a colour's
constexpr size_t maxArgumentTokens = 256;

//==============================================================================
// What an argument is to C++, as far as choosing between JUCE's overloads goes
enum class Type { uint8, integer, floatType, doubleType, string };

// The type says which number counts: real for floatType and doubleType, integer for the others.
// The other field may hold a leftover from before a cast, so go through isReal or the as…
// functions instead of reading a field directly.
struct Value
{
    Type type = Type::integer;
    std::int64_t integer = 0;
    double real = 0;

    // Leading zeros count and the prefix, separators and suffix do not: 0x00'ff00u has six. It
    // stays 0 for other numbers and survives casts, so (uint32) 0x00ff00 is still known to have
    // been written with six digits.
    int hexDigits = 0;              // of the hex number it came from
    size_t token = none;            // the number or string it came from
    // Needed because integer keeps just the low byte after such a cast: uint8 (256) would
    // otherwise look like a plain 0.
    bool wrapped = false;           // cast to uint8 from beyond 0–255
};

// What a JUCE parameter is
enum class Parameter { uint8, floatType, uint32 };

bool isHex (char c)  { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Takes the spelling of one unsigned number, as a sign is a token of its own that evaluate
// applies. Anything not understood to its last character gives nullopt, so a user-defined suffix
// is refused and not ignored.
std::optional<Value> readNumber (std::string text)
{
    std::string digits;

    for (auto c : text)
        if (c != '\'')
            digits += c;

    // The prefix has to be known before looking for an exponent, because e is a digit in hex:
    // 0x1e5 is the integer 7781, while 1e5 is a floating 100000.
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

        // This holds for hex too, where a trailing f could pass for a digit: a hex float ends in a
        // decimal exponent, so in 0x1p3f the f is a suffix and the value is 8.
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
        // from_chars does not accept a 0x prefix, hence the two characters skipped above. It also
        // stops quietly at the first character it cannot use, so the check of ptr against last is
        // what refuses trailing text.
        const auto result = std::from_chars (first, last, value.real, hex ? std::chars_format::hex : std::chars_format::general);

        if (result.ec != std::errc() || result.ptr != last || ! std::isfinite (value.real))
            return std::nullopt;

        return value;
    }

    // A lone 0 counts as decimal, but 010 is octal and gives 8.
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

        // The first character that is no digit in this base ends the number and the rest must then
        // pass as a suffix: 255u stops at u and is accepted, 08 stops at 8 and is refused.
        if (digit < 0 || digit >= base)
            break;

        // Tests for overflow before multiplying, since unsigned arithmetic would wrap round
        // without a sign of it.
        if (number > (UINT64_MAX - (std::uint64_t) digit) / (std::uint64_t) base)
            return std::nullopt;

        number = number * (std::uint64_t) base + (std::uint64_t) digit;
    }

    // Refuses a prefix with no digits after it, such as 0x, and a value too large for the signed
    // field it is about to be stored in.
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
    // The keys must be spelt as typeOf joins them: words separated by one space, nothing around
    // ::, and no const or volatile. All integers wider than a byte share one type, since no choice
    // between overloads made here depends on which it was.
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
// Compares as double, before any narrowing, because converting a larger double to float is itself
// undefined.
bool fitsFloat (const Value& v)    { return ! isReal (v) || std::abs (v.real) <= (double) std::numeric_limits<float>::max(); }

// Gives the value as C++ would after the cast, or nullopt where the conversion is undefined. The
// token and hex digit count are carried through, so a literal inside a cast can still be traced
// back to its place in the source.
std::optional<Value> cast (Value value, Type target)
{
    const bool wasReal = isReal (value);

    switch (target)
    {
        case Type::uint8:
        case Type::integer:
            // The limit in fitsInteger lies just under 2^63, about 9.22e18, which keeps the
            // conversion to int64 below defined.
            if (! fitsInteger (value))
                return std::nullopt;

            // Cuts towards zero as C++ does: 255.9 becomes 255 and -0.5 becomes 0, so neither
            // counts as wrapped.
            if (wasReal)
                value.integer = (std::int64_t) std::trunc (value.real);

            if (target == Type::uint8)
            {
                // Has to come before the mask, which destroys the evidence: 300 becomes 44 and -1
                // becomes 255. The flag stays set through a second cast, as uint8 (uint8 (300)) is
                // no less out of range.
                value.wrapped = value.wrapped || value.integer < 0 || value.integer > 255;
                value.integer &= 0xff;
            }

            break;

        case Type::floatType:
            if (! fitsFloat (value))
                return std::nullopt;

            // The trip through float drops the digits a float cannot hold, so a later cast to
            // double sees the rounded number, as it would in the program.
            value.real = (double) (float) (wasReal ? value.real : (double) value.integer);
            break;

        case Type::doubleType:
            if (! wasReal)
                value.real = (double) value.integer;
            break;

        // Not reached from evaluate, because typeNamed has no spelling that gives a string; it
        // completes the switch.
        case Type::string:
            break;
    }

    value.type = target;
    return value;
}

// Keeps the low byte of the whole part, so 256 gives 0 and -1 gives 255. A real must have passed
// rank for an integer parameter first, which choose sees to; a larger one would make the
// conversion to int64 undefined.
juce::uint8 asUint8 (const Value& v)
{
    const bool real = v.type == Type::floatType || v.type == Type::doubleType;
    return (juce::uint8) ((real ? (std::int64_t) std::trunc (v.real) : v.integer) & 0xff);
}

// For a double this is where the narrowing to float happens, so the value must have passed
// fitsFloat, which rank checks for float parameters.
float asFloat (const Value& v)
{
    const bool real = v.type == Type::floatType || v.type == Type::doubleType;
    return real ? (float) v.real : (float) v.integer;
}

// Drops everything above 32 bits, as passing the value to a uint32 parameter does: -1 gives
// 0xffffffff. Like asUint8, it relies on a real having been checked beforehand.
juce::uint32 asUint32 (const Value& v)
{
    const bool real = v.type == Type::floatType || v.type == Type::doubleType;
    return (juce::uint32) ((real ? (std::int64_t) std::trunc (v.real) : v.integer) & 0xffffffff);
}

// Whether JUCE cannot take `v` as an alpha as written: a float beyond 0–1 it
// clips, an integer beyond 0–255 wraps on its way to a uint8
bool alphaOutOfRange (const Value& v, Parameter p)
{
    // The parameter decides, not the argument's own type: an integer 128 passed as a float alpha
    // is far beyond 1 and counts as out of range.
    if (p == Parameter::floatType)
    {
        const auto alpha = asFloat (v);
        return alpha < 0.0f || alpha > 1.0f;
    }

    // The number is already masked to 0–255 here, so a range test would find nothing; the flag
    // left by the cast is the remaining trace.
    if (v.type == Type::uint8)
        return v.wrapped;

    const auto whole = isReal (v) ? (std::int64_t) std::trunc (v.real) : v.integer;
    return whole < 0 || whole > 255;
}

// 0 for an exact match, 1 for a conversion, as C++ ranks them; -1 where the
// argument cannot be passed at all
int rank (const Value& v, Parameter p)
{
    // The limit depends on the parameter: 1e30 fits a float but no integer, so it can go to one
    // overload and not to the other.
    if (v.type == Type::string || ! (p == Parameter::floatType ? fitsFloat (v) : fitsInteger (v)))
        return -1;

    // A uint32 parameter ranks 1 whatever is passed, which does no harm because it occurs only in
    // an overload with no rival.
    return (v.type == Type::uint8 && p == Parameter::uint8) || (v.type == Type::floatType && p == Parameter::floatType) ? 0 : 1;
}

// Which of the overloads C++ would call with `args`, or -1 when none or
// more than one would do
int choose (const std::vector<std::vector<Parameter>>& overloads, const std::vector<Value>& args)
{
    // Works as overload resolution does. withAlpha (0.5f) ranks 1 for uint8 and 0 for float, so
    // float wins; withAlpha (128) ranks 1 for both, neither is better, and the answer is -1, just
    // as the compiler calls it ambiguous.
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

        // Rows are stored for unusable overloads too, so that one index means the same overload in
        // all three lists. Such a row may be shorter than args, which is why both loops below test
        // viable before reading ranks.
        ranks.push_back (r);
        viable.push_back (ok);
    }

    // The best is no worse than every other for each argument, and better
    // for at least one
    for (size_t c = 0; c < overloads.size(); ++c)
    {
        if (! viable[c])
            continue;

        // Stays true when no other overload is viable, so a lone candidate wins without being
        // better than anything.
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

            // A tie fails here. For Colour (1, 2, 3, 0.5f) both the overload with three uint8 and
            // a float and the one with four floats rank 1, 1, 1, 0: each is no worse than the
            // other, neither is better, and the result is -1.
            best = noWorse && better;
        }

        if (best)
            return (int) c;
    }

    return -1;
}

// LookAndFeel_V4::ColourScheme::UIColour, in the order its constructor takes them
const char* const schemeRoles[] { "windowBackground", "widgetBackground", "menuBackground", "outline", "defaultText",
                                  "defaultFill", "highlightedText", "highlightedFill", "menuText" };

//==============================================================================
class Reader
{
public:
    // Holds a view of the source and references to the rest, so all of them must outlive the
    // Reader.
    Reader (std::string_view sourceToRead, const std::vector<Token>& tokensToRead, Found& resultToFill, const JuceVersion& versionToRead)
        : source (sourceToRead), tokens (tokensToRead), result (resultToFill), version (versionToRead)
    {
    }

    // The order of the steps matters: readers first, then the sort, then the two steps that search
    // the sorted list. A reader looks ahead from its word without moving k, so colours nested in
    // another call's arguments are still met in turn.
    void readAll()
    {
        for (size_t k = 0; k < tokens.size(); ++k)
        {
            const auto& token = tokens[k];

            if (token.kind == Kind::string)
            {
                // C++ joins adjacent literals: "fill:#0000" "00" is one string
                auto last = k;

                while (last + 1 < tokens.size() && tokens[last + 1].kind == Kind::string)
                    ++last;

                // The word Colour comes before its string, so readFromString has already put the
                // token in the set by now. Without this check the string in Colour::fromString
                // ("#ff1e90ff") could be reported a second time as CSS.
                if (fromStringArguments.count (k) == 0)
                    findCss (k, last);

                // Leaves k on the run's last string; the loop's own step then moves past it, so
                // the joined pieces are not read again one by one.
                k = last;
            }
            else if (token.kind != Kind::identifier)
            {
                continue;
            }
            else if (source[token.begin] == 'C')     // most words are none of these: one look decides
            {
                if (isWord (k, "Colour"))
                    readColour (k);
                else if (isWord (k, "Colours"))
                    readName (k);
                else if (isWord (k, "ColourScheme"))
                    readScheme (k);
                else if (isWord (k, "ColourGradient"))
                    gradients.push_back (k);
            }
            else if (isWord (k, "setColourScheme"))
            {
                readScheme (k);
            }
        }

        // Both steps below use lower_bound on begin. The readers do not append in source order: a
        // scheme adds its plain numbers as soon as its name is met, ahead of a Colour (…) entry
        // standing between them.
        std::sort (result.literals.begin(), result.literals.end(),
                   [] (const Literal& a, const Literal& b) { return a.begin < b.begin; });

        nameSchemeEntries();
        findMeantTransparency();
    }

private:
    std::string_view source;
    const std::vector<Token>& tokens;
    Found& result;
    const JuceVersion& version;
    std::set<size_t> fromStringArguments;

    // ColourScheme entries written as Colour expressions, which the other
    // readers find: their places and roles, to name them once all are found
    std::vector<std::tuple<std::uint32_t, std::uint32_t, const char*>> schemeEntries;
    // Token indices of the word ColourGradient, put aside because judging a gradient means
    // comparing all the colours inside it, and those come later in the walk.
    std::vector<size_t> gradients;

    std::string_view text (size_t k) const  { return CppTokens::text (source, tokens[k]); }

    // An index past the end gives false, which lets callers look several tokens ahead without
    // checking. Operators such as -> and :: are looked for as two separate tokens.
    bool is (size_t k, char c) const
    {
        return k < tokens.size() && tokens[k].kind == Kind::punctuation && source[tokens[k].begin] == c;
    }

    bool isWord (size_t k, std::string_view word) const
    {
        if (k >= tokens.size() || tokens[k].kind != Kind::identifier)
            return false;

        // A spliced token's text in the source is not the word it stands for, so its spelling is
        // used; the others are compared in place.
        return tokens[k].spliced ? CppTokens::spelling (source, tokens[k]) == word : text (k) == word;
    }

    bool isScope (size_t k) const
    {
        // The colons must touch, so that the first colon in "a ? b : ::c" is not paired with the
        // second one.
        return is (k, ':') && is (k + 1, ':') && tokens[k].end == tokens[k + 1].begin;
    }

    // Where the name at `k` starts with its qualification, when it names
    // JUCE's (Colour, juce::Colour, ::juce::Colour); none for another's
    // (MyTheme::Colour) or for a member (x.Colour)
    size_t startOfJuceName (size_t k) const
    {
        // Catches x.Colour and p->Colour, whose arrow is the two tokens - and >.
        if (k >= 1 && (is (k - 1, '.') || (is (k - 1, '>') && k >= 2 && is (k - 2, '-'))))
            return none;

        // These introduce someone's own type or a destructor, so what follows is no call to JUCE's
        // constructor.
        if (k >= 1 && (isWord (k - 1, "class") || isWord (k - 1, "struct") || isWord (k - 1, "enum") || is (k - 1, '~')))
            return none;

        // An unqualified name is taken to be JUCE's, as it is after using namespace juce.
        if (k < 2 || ! isScope (k - 2))
            return k;

        if (k < 3 || ! isWord (k - 3, "juce"))
            return none;

        // Counting back from Colour, k - 2 and k - 1 are ::, k - 3 is juce, and k - 5 and k - 4
        // may be a leading ::. That leading pair is included unless an identifier stands before
        // it, in which case the name starts at juce.
        return k >= 5 && isScope (k - 5) && ! (k >= 6 && tokens[k - 6].kind == Kind::identifier) ? k - 5 : k - 3;
    }

    // The bracket that closes the one at `open`, or none within reach
    size_t closing (size_t open) const
    {
        // One counter serves all three kinds of bracket, as they nest properly in code that
        // compiles. The search gives up at a ; of any depth, so a bracket holding statements, such
        // as a function body, has no closing bracket as far as callers know.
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

        // Without this, empty brackets would give one empty range instead of no arguments.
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

            // Commas inside nested brackets belong to an inner call and do not split.
            if (c == ',' && depth == 0)
            {
                ranges.emplace_back (start, k);
                start = k + 1;
            }
        }

        // The last argument has no comma after it. Where there is a trailing comma, as in { 1, 2,
        // }, this adds an empty range, which evaluate refuses.
        ranges.emplace_back (start, close);
        return ranges;
    }

    // A parameter's declaration (float hue, const Colour&) rather than an
    // argument: a definition or declaration of a function, not a call
    bool isParameter (size_t a, size_t b) const
    {
        if (b - a < 2 || tokens[a].kind != Kind::identifier)
            return false;

        // Two names in a row can be a type and its parameter, or const and a type. The second test
        // wants exactly two tokens, so that Colour& is a parameter while a & b, with three,
        // remains an expression.
        return tokens[a + 1].kind == Kind::identifier || ((is (a + 1, '&') || is (a + 1, '*')) && b - a == 2);
    }

    // The type named by tokens a…b (uint8, juce::uint8, unsigned char)
    std::optional<Type> typeOf (size_t a, size_t b) const
    {
        // The longest qualified name in typeNamed's table, such as juce::uint8, takes four tokens;
        // the rest is room for const and volatile.
        if (a >= b || b - a > 7)
            return std::nullopt;

        std::string name;

        for (size_t k = a; k < b; ++k)
        {
            // const and volatile change nothing of the value
            if (isWord (k, "const") || isWord (k, "volatile"))
                continue;

            if (tokens[k].kind == Kind::identifier)
            {
                // Puts the space into "unsigned char" but none after ::, since the name then ends
                // in a colon.
                if (! name.empty() && std::isalpha ((unsigned char) name.back()))
                    name += ' ';

                name += text (k);
            }
            else if (isScope (k))
            {
                name += "::";
                // Steps over the second colon, which isScope has already looked at.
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
        // Brackets, signs and casts each recurse once, so the limit keeps deeply nested source
        // from using up the stack.
        if (a >= b || depth > 8)
            return std::nullopt;

        if (b - a == 1)
        {
            if (tokens[a].kind == Kind::number)
            {
                auto value = readNumber (CppTokens::spelling (source, tokens[a]));

                // The token's index lets a missing alpha be put right later at the number itself,
                // even from inside casts and brackets.
                if (value)
                    value->token = a;

                return value;
            }

            // One string token alone has a value; adjacent strings fall through to nullopt, and
            // readAll still offers them joined to findCss.
            if (tokens[a].kind == Kind::string)
            {
                Value value;
                value.type = Type::string;
                value.token = a;
                return value;
            }

            return std::nullopt;
        }

        // Everything after the sign must be a literal by itself. In -1 + 2 the three tokens left
        // are not one, so nothing is read and arithmetic is never half evaluated.
        if (is (a, '+') || is (a, '-'))
        {
            auto value = evaluate (a + 1, b, depth + 1);

            if (! value || value->type == Type::string)
                return std::nullopt;

            if (is (a, '-'))
            {
                // Both fields are negated, as just one of them counts. The integer cannot
                // overflow, since neither readNumber nor cast ever yields the lowest int64.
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

            // The bracket closes at the very end, so it merely surrounds the value: (0.5f). If it
            // closes earlier, it has to be a C-style cast such as (uint8) 128.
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
            // The first > ends the type, as none of the known types has template arguments. The
            // loop therefore returns at that token, whatever comes of it.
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
            // The first bracket decides: what stands before it must be a known type and it must
            // close at the end. So uint8 (128) is read, while gain (1) and uint8 (1) + 2 are not.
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

    // The values of the arguments, each or nothing where it is not a
    // literal; nothing at all when they are a function's parameters instead
    std::optional<std::vector<std::optional<Value>>> evaluateArguments (const std::vector<std::pair<size_t, size_t>>& ranges) const
    {
        std::vector<std::optional<Value>> values;

        for (const auto& [a, b] : ranges)
        {
            // One parameter makes the whole list a declaration, which callers drop without
            // counting it. An argument that is merely unreadable keeps an empty place instead, so
            // that the caller can tell which one it was.
            if (isParameter (a, b))
                return std::nullopt;

            values.push_back (evaluate (a, b));
        }

        return values;
    }

    // cond ? a : b, at the top level of tokens a…b: the two branches
    std::optional<std::pair<std::pair<size_t, size_t>, std::pair<size_t, size_t>>> branches (size_t a, size_t b) const
    {
        int depth = 0, pending = 0;
        size_t question = none;

        for (size_t k = a; k < b; ++k)
        {
            if (tokens[k].kind != Kind::punctuation)
                continue;

            // Steps over both colons of a ::, or a qualified name in the first branch would end it
            // too early.
            if (isScope (k))
            {
                ++k;
                continue;
            }

            const auto c = source[tokens[k].begin];
            depth += (c == '(' || c == '[' || c == '{') ? 1 : (c == ')' || c == ']' || c == '}') ? -1 : 0;

            if (depth != 0)
                continue;

            if (c == '?')
            {
                // Further question marks at this level are nested ternaries, each owed one colon.
                // In a ? b ? 1 : 2 : 3 the second ? makes pending 1, the first colon pays it back,
                // and the second splits the range into "b ? 1 : 2" and "3".
                if (question == none)
                    question = k;
                else
                    ++pending;
            }
            else if (c == ':' && question != none)
            {
                if (pending > 0)
                    --pending;
                else
                    return std::make_pair (std::make_pair (question + 1, k), std::make_pair (k + 1, b));
            }
        }

        return std::nullopt;
    }

    //==============================================================================
    // A .withAlpha (…) after `last` is part of the colour: the token that then
    // ends it, or none where the call cannot be read
    size_t takeWithAlpha (Literal& literal, size_t last)
    {
        // Returning last unchanged means there was no such call, which is different from none,
        // where there was one that could not be read.
        if (! (is (last + 1, '.') && isWord (last + 2, "withAlpha") && is (last + 3, '(')))
            return last;

        const auto close = closing (last + 3);

        if (close == none)
            return none;

        const auto ranges = arguments (last + 3, close);
        const auto values = evaluateArguments (ranges);

        if (! values || values->size() != 1)
        {
            ++result.skipped;
            return none;
        }

        // The alpha is now stated, so a six-digit number is no longer a slip: Colour
        // (0x1e90ff).withAlpha (0.5f) is complete as it stands.
        literal.withAlpha = true;
        literal.alphaLeftOut = false;

        // withAlpha (gain): the colour is plain, its alpha is not
        if (! values->front())
        {
            literal.alphaUnknown = true;
            return close;
        }

        const std::vector<Value> args { *values->front() };
        // An int or a double fits both overloads equally well and is ambiguous, so a plain
        // withAlpha (1) counts as skipped.
        const auto chosen = choose ({ { Parameter::uint8 }, { Parameter::floatType } }, args);

        if (chosen < 0)
        {
            ++result.skipped;
            return none;
        }

        literal.colour = chosen == 0 ? literal.colour.withAlpha (asUint8 (args[0]))
                                     : literal.colour.withAlpha (asFloat (args[0]));
        literal.alphaUnknown = false;
        // Replaces any verdict on an alpha given to the constructor, because withAlpha overrides
        // that one.
        noteAlphaRange (literal, args[0], chosen == 0 ? Parameter::uint8 : Parameter::floatType, ranges[0]);
        return close;
    }

    void noteAlphaRange (Literal& literal, const Value& alpha, Parameter as, std::pair<size_t, size_t> written)
    {
        literal.alphaOutOfRange = alphaOutOfRange (alpha, as);

        // The two positions are filled in only for an alpha out of range, so check the flag before
        // using them.
        if (literal.alphaOutOfRange)
        {
            literal.alphaBegin = tokens[written.first].begin;
            literal.alphaEnd = tokens[written.second - 1].end;
        }
    }

    void add (Literal literal, size_t last)
    {
        last = takeWithAlpha (literal, last);

        // The whole literal is dropped, because reporting the colour without a withAlpha that
        // could not be read would give a wrong alpha.
        if (last == none)
            return;

        literal.end = tokens[last].end;

        // A replaceEnd of 0 means no reader has set a narrower range, so the entire expression is
        // what gets replaced.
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
        // digitsAt is an offset into the token's spelling, quote or prefix included. For 0x1E90FF
        // it is 2 and the result is 0xFF1E90FF. The added letters are capitals only if the digits
        // have capitals and no small letters, so 0x112233 becomes 0xff112233.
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
                { "fromHSV", Form::fromHSV }, { "fromHSL", Form::fromHSL }, { "fromString", Form::fromString },
                { "greyLevel", Form::greyLevel } };

            const auto name = text (k + 3);
            const auto factory = std::find_if (factories.begin(), factories.end(),
                                               [name] (const auto& f) { return name == f.first; });

            // Some other static member of Colour: it is no literal form, so it is not counted as
            // skipped either.
            if (factory == factories.end())
                return;

            literal.form = factory->second;
            readCall (std::move (literal), k + 4, false);
            return;
        }

        // Colour (…), Colour {…}, and a declaration: Colour name (…)
        auto open = k + 1;
        const bool declarator = k + 1 < tokens.size() && tokens[k + 1].kind == Kind::identifier;

        if (declarator)
            ++open;

        // In Colour c = Colour (…) the token after the name is =, so the first word ends here and
        // the second is read when the walk reaches it.
        if (! (is (open, '(') || is (open, '{')))
            return;

        readCall (std::move (literal), open, declarator);
    }

    // The arguments of a constructor or factory at `open`, read into the
    // literal's form: all literals, an alpha that is computed, or a ternary
    void readCall (Literal literal, size_t open, bool declarator)
    {
        const auto close = closing (open);

        // Colour() has no arguments to read, and an unclosed or overlong bracket is no call to a
        // colour.
        if (close == none || close == open + 1)
            return;

        // Relies on a new Literal starting out as argb: readColour changes the form only for a
        // factory.
        const bool factory = literal.form != Form::argb;
        const auto ranges = arguments (open, close);
        const auto values = evaluateArguments (ranges);

        if (! values)
            return;     // a function's parameters

        std::optional<Parameter> alphaAs;
        const auto read = [&] (Literal& l, const std::vector<Value>& args)
        {
            // read may run several times for one call, and an alpha type left by an earlier try
            // would be applied to a later one.
            alphaAs.reset();
            return factory ? readFactory (l, args, alphaAs) : readConstructor (l, args, alphaAs);
        };

        // known loses the positions of its values. The branch for a computed alpha may still use
        // it, because with argument 3 as the sole unknown these are arguments 0 to 2 in order.
        std::vector<Value> known;
        std::vector<size_t> unknown;

        for (size_t i = 0; i < values->size(); ++i)
        {
            if ((*values)[i])
                known.push_back (*(*values)[i]);
            else
                unknown.push_back (i);
        }

        if (unknown.empty())
        {
            if (! read (literal, known))
            {
                // A declaration's brackets may hold a function's parameters:
                // only a call's arguments count as skipped
                if (! declarator)
                    ++result.skipped;

                return;
            }

            // alphaAs is set only by forms whose last argument is the alpha, and with nothing
            // unknown the last value and the last range belong to that same argument.
            if (alphaAs)
                noteAlphaRange (literal, known.back(), *alphaAs, ranges.back());

            finish (std::move (literal), open, close, declarator);
            return;
        }

        // The fourth argument computed: the colour is plain wherever every
        // type it could have chooses the same reading of the other three
        if (unknown.size() == 1 && unknown[0] == 3 && values->size() == 4)
        {
            // With Colour (uint8 (1), uint8 (2), uint8 (3), a), a uint8 or float picks an rgba
            // overload while an int or double is ambiguous and passed over, so the trials agree.
            // With Colour (10, 20, 30, a) every type is ambiguous, agreed stays empty and the call
            // is skipped.
            std::optional<juce::Colour> agreed;
            std::optional<Form> form;
            bool differs = false;

            for (const auto type : { Type::uint8, Type::integer, Type::floatType, Type::doubleType })
            {
                auto trial = literal;
                auto args = known;
                Value alpha;
                alpha.type = type;
                // The value 1 is within range both as a uint8 and as a float; what it does to the
                // colour is undone below.
                alpha.integer = 1;
                alpha.real = 1.0;
                args.push_back (alpha);

                if (! read (trial, args))
                    continue;

                // Sets the same full alpha in each trial, so that the comparison sees the other
                // three arguments alone. The colour reported is therefore opaque and alphaUnknown
                // must be read along with it.
                const auto plain = trial.colour.withAlpha ((juce::uint8) 0xff);
                differs = differs || (agreed && (*agreed != plain || *form != trial.form));
                agreed = plain;
                form = trial.form;
            }

            if (agreed && ! differs)
            {
                literal.colour = *agreed;
                literal.form = *form;
                literal.alphaUnknown = true;
                finish (std::move (literal), open, close, declarator);
                return;
            }
        }

        // Colour (on ? 0xff00ff00 : 0xff333333): each branch
        if (unknown.size() == 1 && values->size() == 1)
        {
            // Handles forms with a single argument, so a ternary among several arguments counts as
            // skipped.
            if (const auto both = branches (ranges[0].first, ranges[0].second))
            {
                const auto first = evaluate (both->first.first, both->first.second);
                const auto second = evaluate (both->second.first, both->second.second);

                if (first && second)
                {
                    std::vector<Literal> read2;

                    for (const auto& [value, range] : { std::make_pair (*first, both->first), std::make_pair (*second, both->second) })
                    {
                        auto branch = literal;

                        if (! read (branch, { value }))
                            break;

                        // Each branch covers its own value and not the call, which keeps the two
                        // literals from overlapping.
                        branch.begin = branch.replaceBegin = tokens[range.first].begin;
                        branch.replaceEnd = tokens[range.second - 1].end;
                        branch.nameFits = false;
                        read2.push_back (std::move (branch));
                    }

                    // Both branches or neither: if one cannot be read, the call counts once as
                    // skipped below.
                    if (read2.size() == 2)
                    {
                        for (auto& branch : read2)
                        {
                            // A withAlpha after the bracket applies to whichever branch is taken,
                            // so each gets it. One that cannot be read fails on the first branch,
                            // before anything has been added.
                            if (! declarator && takeWithAlpha (branch, close) == none)
                                return;

                            // The withAlpha changes the branch's colour but stays outside its
                            // range, which ends with the value itself.
                            branch.end = branch.replaceEnd;
                            result.literals.push_back (std::move (branch));
                        }

                        return;
                    }
                }
            }
        }

        if (! declarator)
            ++result.skipped;
    }

    void finish (Literal literal, size_t open, size_t close, bool declarator)
    {
        if (declarator)
        {
            // In Colour c (0xff112233) the type and the name must stay, so only the text between
            // the brackets may be replaced. No withAlpha can follow a declaration, which is why
            // this does not go through add.
            literal.replaceBegin = tokens[open + 1].begin;
            literal.replaceEnd = tokens[close - 1].end;
            literal.end = tokens[close].end;
            result.literals.push_back (std::move (literal));
            return;
        }

        add (std::move (literal), close);
    }

    bool readConstructor (Literal& literal, const std::vector<Value>& args, std::optional<Parameter>& alphaAs)
    {
        using P = Parameter;

        switch (args.size())
        {
            case 1:
            {
                // With one overload the result is 0 or -1, so this refuses a string or a real too
                // large to convert.
                if (choose ({ { P::uint32 } }, args) != 0)
                    return false;

                literal.form = Form::argb;
                literal.colour = juce::Colour (asUint32 (args[0]));

                // Six digits leave the top byte empty: 0x1e90ff is 0x001e90ff, fully transparent
                // blue. The offset passed on is just past the x.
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
                // The order of this list carries meaning below: the index picks the constructor,
                // an index under 2 means RGB and otherwise HSB, and an even one means a uint8
                // alpha. Change the list and all three must change with it.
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
                alphaAs = chosen % 2 == 0 ? P::uint8 : P::floatType;
                return true;
            }

            default:
                return false;
        }
    }

    // Unlike in readConstructor the form is already known, so it selects the overloads here
    // instead of being set from them.
    bool readFactory (Literal& literal, const std::vector<Value>& args, std::optional<Parameter>& alphaAs)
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
                alphaAs = P::uint8;
                return true;

            case Form::fromFloatRGBA:
            case Form::fromHSV:
            case Form::fromHSL:
            {
                // JUCE 8.0.11 added (float, float, float, uint8) to fromHSV and fromHSL
                std::vector<std::vector<P>> overloads { floats };

                // This must stay second, as index 1 is taken to mean a uint8 alpha below. Without
                // the overload a uint8 128 converts to the float 128 and is reported as out of
                // range; with it, the same call is an alpha of 128 out of 255.
                if (literal.form != Form::fromFloatRGBA && version.hasUint8AlphaHsv())
                    overloads.push_back ({ P::floatType, P::floatType, P::floatType, P::uint8 });

                const auto chosen = choose (overloads, args);

                if (chosen < 0)
                    return false;

                const auto a = asFloat (args[0]), b = asFloat (args[1]), c = asFloat (args[2]);
                // For the uint8 overload the 1 is a placeholder, replaced by withAlpha below.
                // Passing the byte itself as a float would clip it to opaque.
                const auto d = chosen == 0 ? asFloat (args[3]) : 1.0f;
                literal.colour = literal.form == Form::fromFloatRGBA ? juce::Colour::fromFloatRGBA (a, b, c, d)
                               : literal.form == Form::fromHSV       ? juce::Colour::fromHSV (a, b, c, d)
                                                                     : juce::Colour::fromHSL (a, b, c, d);

                if (chosen == 1)
                    literal.colour = literal.colour.withAlpha (asUint8 (args[3]));

                alphaAs = chosen == 0 ? P::floatType : P::uint8;
                return true;
            }

            case Form::greyLevel:
                if (choose ({ { P::floatType } }, args) != 0)
                    return false;

                literal.colour = juce::Colour::greyLevel (asFloat (args[0]));
                return true;

            case Form::fromString:
                return readFromString (literal, args);

            // These are never built by a factory call; listing them spares the switch a default.
            case Form::argb: case Form::rgb: case Form::rgba: case Form::hsba: case Form::name: case Form::css:
            case Form::colourScheme:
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

        // Marked only once the string is accepted: one refused above is still looked through for
        // CSS colours when the walk reaches it.
        fromStringArguments.insert (args[0].token);
        literal.colour = juce::Colour::fromString (juce::String::fromUTF8 (content.data(), (int) content.size()));

        // JUCE reads the hex digits as a number: six of them give alpha 0
        size_t skip = content.rfind ('#', 0) == 0 ? 1 : (content.size() > 1 && content[0] == '0' && (content[1] == 'x' || content[1] == 'X')) ? 2 : 0;
        const auto digits = content.substr (skip);

        // For "#1e90ff" skip is 1 and the opening quote adds 1, so the digits start at 2 in the
        // spelling and the fix reads "#ff1e90ff".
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
        // Passes the name's own token as the end, so that Colours::red.withAlpha (0.5f) is taken
        // in as one literal.
        add (std::move (literal), k + 3);
    }

    //==============================================================================
    // LookAndFeel_V4::ColourScheme's nine colours, each made by Colour's
    // constructor from what is written: ColourScheme { 0xff323e44, … },
    // ColourScheme s (…), ColourScheme s = { … }, setColourScheme ({ … }),
    // and a function that returns one: ColourScheme getScheme() { return { … }; }
    void readScheme (size_t k)
    {
        auto open = none;

        if (isWord (k, "setColourScheme"))
        {
            // Only a brace straight after the bracket is taken here. In setColourScheme
            // (ColourScheme { … }) the word ColourScheme is met next and reads the list, which
            // would otherwise be reported twice.
            if (is (k + 1, '(') && is (k + 2, '{'))
                open = k + 2;
        }
        else if (is (k + 1, '(') || is (k + 1, '{'))
        {
            open = k + 1;
        }
        else if (k + 1 < tokens.size() && tokens[k + 1].kind == Kind::identifier)
        {
            // Ends on the last part of the name: for ColourScheme MyLook::getScheme() it moves
            // from MyLook to getScheme.
            auto p = k + 1;

            // A qualified name: a variable, or a function's
            while (isScope (p + 1) && p + 3 < tokens.size() && tokens[p + 3].kind == Kind::identifier)
                p += 3;

            if (is (p + 1, '{'))
                open = p + 1;
            else if (is (p + 1, '=') && is (p + 2, '{'))
                open = p + 2;
            else if (is (p + 1, '('))
            {
                const auto close = closing (p + 1);

                // Empty brackets mean a function, not a variable. Its list is found only if the
                // body starts with return and a brace.
                if (close == p + 2)
                {
                    // getScheme() const noexcept { return { … }; }
                    auto q = close + 1;

                    while (isWord (q, "const") || isWord (q, "noexcept") || isWord (q, "override"))
                        ++q;

                    if (is (q, '{') && isWord (q + 1, "return") && is (q + 2, '{'))
                        open = q + 2;
                }
                else if (close != none)
                {
                    open = p + 1;
                }
            }
        }

        if (open == none)
            return;

        const auto close = closing (open);

        if (close == none)
            return;

        const auto ranges = arguments (open, close);

        // Needs exactly one entry per role. This also turns away a scheme copied from another and
        // the parameter list of a function.
        if (ranges.size() != std::size (schemeRoles))
            return;

        // juce::LookAndFeel_V4::ColourScheme, or a function of one
        bool qualified = false;

        // Six tokens back is just far enough for juce::LookAndFeel_V4::ColourScheme, with each ::
        // counting as two.
        for (size_t back = 1; back <= 6 && back <= k && ! qualified; ++back)
            qualified = isWord (k - back, "juce");

        for (size_t i = 0; i < ranges.size(); ++i)
        {
            const auto [a, b] = ranges[i];

            if (a >= b)
                return;

            // Plain whole numbers are recorded at once. A real or a string is left to the other
            // branch and ends up as skipped unless another reader finds a literal in exactly its
            // place.
            if (const auto value = evaluate (a, b); value && value->type != Type::string && ! isReal (*value))
            {
                Literal literal;
                literal.form = Form::colourScheme;
                literal.role = schemeRoles[i];
                literal.inQualifiedScheme = qualified;
                literal.begin = literal.replaceBegin = tokens[a].begin;
                literal.end = literal.replaceEnd = tokens[b - 1].end;
                literal.colour = juce::Colour (asUint32 (*value));

                if (value->hexDigits == 6 && value->token != none)
                    markAlphaLeftOut (literal, value->token, CppTokens::spelling (source, tokens[value->token]).find_first_of ("xX") + 1);

                result.literals.push_back (std::move (literal));
            }
            else
            {
                // A Colour expression the other readers find, named once they have
                schemeEntries.emplace_back (tokens[a].begin, tokens[b - 1].end, schemeRoles[i]);
            }
        }
    }

    void nameSchemeEntries()
    {
        for (const auto& [begin, end, role] : schemeEntries)
        {
            const auto found = std::lower_bound (result.literals.begin(), result.literals.end(), begin,
                                                 [] (const Literal& l, std::uint32_t at) { return l.begin < at; });

            // Both ends must match. For the entry Colour (0xff112233).darker() the literal found
            // starts in the right place but ends before .darker(), so it is not the entry's colour
            // and the entry counts as skipped.
            if (found != result.literals.end() && found->begin == begin && found->end == end)
                found->role = role;
            else
                ++result.skipped;
        }
    }

    // Alpha 0 written with six digits is usually a slip, but not where the
    // Projucer's GUI editor wrote the file (it drops the zeros of alpha 0),
    // nor in a gradient that fades the colour to itself opaque
    void findMeantTransparency()
    {
        const auto traps = std::count_if (result.literals.begin(), result.literals.end(),
                                          [] (const Literal& l) { return l.alphaLeftOut; });

        if (traps == 0)
            return;

        if (source.find ("BEGIN_JUCER_METADATA") != std::string_view::npos || source.find ("//[Headers]") != std::string_view::npos)
        {
            // Assigns to all literals, which leaves the flag false for those that state their
            // alpha.
            for (auto& literal : result.literals)
                literal.transparencyMeant = literal.alphaLeftOut;

            return;
        }

        for (const auto k : gradients)
        {
            // ColourGradient (c1, x1, y1, c2, x2, y2, radial), ColourGradient::vertical (c1, y1, c2, y2)
            auto open = k + 1;

            // For ColourGradient::vertical the two colons and the name are three tokens, which
            // brings open to the bracket; a variable's name is just one.
            if (isScope (open) && open + 2 < tokens.size() && tokens[open + 2].kind == Kind::identifier)
                open += 3;
            else if (k + 1 < tokens.size() && tokens[k + 1].kind == Kind::identifier)
                ++open;

            if (! (is (open, '(') || is (open, '{')))
                continue;

            const auto close = closing (open);

            if (close == none)
                continue;

            const auto from = tokens[open].begin, to = tokens[close].end;
            auto first = std::lower_bound (result.literals.begin(), result.literals.end(), from,
                                           [] (const Literal& l, std::uint32_t at) { return l.begin < at; });
            auto last = first;

            // The literals are sorted, so those inside the brackets form one run, ending at the
            // first that reaches past the closing bracket.
            while (last != result.literals.end() && last->end <= to)
                ++last;

            for (auto trap = first; trap != last; ++trap)
                if (trap->alphaLeftOut)
                    trap->transparencyMeant = std::any_of (first, last, [&trap] (const Literal& other)
                    {
                        // A gradient from Colour (0x1e90ff) to Colour (0xff1e90ff) matches, as
                        // 0x001e90ff with its alpha filled in equals the other stop. A colour with
                        // unknown alpha is left out, because its stored alpha is not the one the
                        // program will use.
                        return ! other.alphaLeftOut && ! other.alphaUnknown
                            && other.colour.getARGB() == (trap->colour.getARGB() | 0xff000000u);
                    });
        }
    }

    //==============================================================================
    // CSS colours in a string: "#1e90ff", "rgb(30 144 255)", "hsl(…)"
    void findCss (size_t first, size_t lastString)
    {
        // The strings' contents as one text, and where each piece of it
        // starts in the source
        std::string joined;
        std::string_view text;
        std::vector<std::pair<size_t, size_t>> pieces;

        for (auto k = first; k <= lastString; ++k)
        {
            const auto content = source.substr (tokens[k].contentBegin, tokens[k].contentEnd - tokens[k].contentBegin);
            // Pairs an offset in the joined text with the matching one in the source. The first
            // pair starts at 0, so every offset has a piece it belongs to.
            pieces.emplace_back (joined.size(), tokens[k].contentBegin);

            if (first == lastString)
                text = content;
            else
                joined.append (content);
        }

        // Set only after the last append, since appending may move the buffer a view points into.
        // A single string is viewed in the source itself, without a copy.
        if (first != lastString)
            text = joined;

        const auto inSource = [&pieces] (size_t at, bool isEnd)
        {
            // An end is looked up by its last character and then moved on by one. With "#fff" " x"
            // the match ends at offset 4, where the second piece begins; going by character 3 puts
            // the end right after the last f and not inside the second string.
            const auto lookup = isEnd && at > 0 ? at - 1 : at;
            // The largest possible second value makes the search pass all pieces starting at or
            // before the offset, so the one before the result contains it.
            auto piece = std::upper_bound (pieces.begin(), pieces.end(), std::make_pair (lookup, std::numeric_limits<size_t>::max())) - 1;
            return (std::uint32_t) (piece->second + (lookup - piece->first) + (isEnd && at > 0 ? 1 : 0));
        };

        const size_t begin = 0, end = text.size();
        const auto isWordPart = [] (char c) { return std::isalnum ((unsigned char) c) || c == '_'; };

        for (size_t i = begin; i < end; ++i)
        {
            const auto c = text[i];
            size_t last = none;

            if (c == '#')
            {
                // Leaves out links such as page#abc and character references such as &#160;, whose
                // digits would pass for a three-digit colour.
                if (i > begin && (isWordPart (text[i - 1]) || text[i - 1] == '&'))
                    continue;

                auto j = i + 1;

                while (j < end && isHex (text[j]))
                    ++j;

                const auto digits = j - i - 1;

                // CSS has these four lengths. The character after them must not continue a word,
                // so #abcxyz is not read as #abc.
                if ((digits == 3 || digits == 4 || digits == 6 || digits == 8) && ! (j < end && isWordPart (text[j])))
                    last = j;
            }
            else if ((c == 'r' || c == 'R' || c == 'h' || c == 'H') && ! (i > begin && isWordPart (text[i - 1])))
            {
                // Five characters hold the longest of the prefixes, "rgba(" and "hsla(".
                const auto word = text.substr (i, std::min ((size_t) 5, end - i));
                const auto startsWith = [word] (std::string_view prefix)
                {
                    return word.size() >= prefix.size()
                        && std::equal (prefix.begin(), prefix.end(), word.begin(),
                                       [] (char p, char w) { return p == std::tolower ((unsigned char) w); });
                };

                if (startsWith ("rgb(") || startsWith ("rgba(") || startsWith ("hsl(") || startsWith ("hsla("))
                {
                    // The search for the bracket is bounded, so that long text with many openings
                    // and no closing bracket is not scanned to its end each time.
                    const auto close = text.substr (i, std::min ((size_t) ColourText::maxLength, end - i)).find (')');

                    if (close != std::string_view::npos)
                        last = i + close + 1;
                }
            }

            if (last == none)
                continue;

            const auto written = text.substr (i, last - i);

            // The tests above find candidates; parse has the final say. If it refuses, the loop
            // goes on with the next character, as a colour may still start inside the refused
            // text.
            if (const auto colour = ColourText::parse (SafeText::fromBytes (written.data(), written.size())))
            {
                Literal literal;
                literal.form = Form::css;
                literal.begin = literal.replaceBegin = inSource (i, false);
                literal.end = literal.replaceEnd = inSource (last, true);
                literal.colour = *colour;
                result.literals.push_back (std::move (literal));
                // The loop's step then lands on the first character after the colour.
                i = last - 1;
            }
        }
    }
};

} // namespace

//==============================================================================
const char* describe (Form form)
{
    // There is no default, so a compiler that warns about unhandled enumerators will point here
    // when a Form is added.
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

    // Reached only by a value that is no enumerator; callers get an empty string and never a null
    // pointer.
    return "";
}

void find (std::string_view source, const std::vector<CppTokens::Token>& tokens, Found& result, const JuceVersion& version)
{
    // Results are appended and nothing is cleared, yet the final steps go over all the literals in
    // result, so each source needs a Found of its own.
    Reader (source, tokens, result, version).readAll();
}

} // namespace ColourLiterals
