#include "colour/SafeText.h"

#include "json/Utf8.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace SafeText
{
namespace
{

// The number of bytes of the well-formed UTF-8 character at `p`, or 0 where
// it is malformed; never looks past `end`
int utf8Length (const char* p, const char* end)
{
    return (int) Utf8::sequenceLength ({ p, (size_t) (end - p) });
}

// Most text is printable ASCII already, short, with no blank at either end:
// its excerpt is itself
bool isAlreadyAnExcerpt (const juce::String& text, int maxCharacters)
{
    const auto* p = text.toRawUTF8();
    const auto size = std::strlen (p);

    if (size == 0)
        return true;

    if (size > (size_t) maxCharacters || p[0] == ' ' || p[size - 1] == ' ')
        return false;

    return std::all_of (p, p + size, [] (char c) { return c >= 0x20 && c < 0x7f; });
}

} // namespace

//==============================================================================
juce::String excerpt (const juce::String& text, int maxCharacters)
{
    if (isAlreadyAnExcerpt (text, maxCharacters))
        return text;

    juce::String result;
    auto* p = text.toRawUTF8();
    const auto* end = p + std::strlen (p);

    while (isBlank ((unsigned char) *p))
        ++p;

    for (int n = 0; *p != 0; ++n)
    {
        if (n == maxCharacters)
            return result.trimEnd() + juce::String::fromUTF8 ("\xe2\x80\xa6");

        const auto length = utf8Length (p, end);
        const auto c = length > 0 ? juce::CharPointer_UTF8 (p).getAndAdvance() : (juce::juce_wchar) 0xfffd;
        p += juce::jmax (1, length);

        result += (isBlank (c) || c < 0x20 || (c >= 0x7f && c < 0xa0)) ? juce::juce_wchar (' ') : c;
    }

    return result.trimEnd();
}

juce::String fromBytes (const char* data, size_t size)
{
    if (size == 0)
        return {};

    // A String ends at a NUL, and whatever followed would go unread: each
    // NUL reads as U+FFFD instead, so the text is plainly not a colour
    if (std::memchr (data, 0, size) != nullptr)
    {
        std::string copy;

        for (size_t i = 0; i < size; ++i)
            copy.append (data[i] != 0 ? data + i : "\xef\xbf\xbd", data[i] != 0 ? 1 : 3);

        return fromBytes (copy.data(), copy.size());
    }

    const std::string_view bytes (data, size);

    if (Utf8::isValid (bytes))
        return juce::String::fromUTF8 (data, (int) size);

    // Each byte that starts no character reads as U+FFFD; the characters
    // around it are kept as they are, so a column counted past it is true
    const auto mended = Utf8::mended (bytes);
    return juce::String::fromUTF8 (mended.data(), (int) mended.size());
}

bool readLine (std::streambuf& input, std::string& line, size_t maxBytes, bool& tooLong)
{
    line.clear();
    tooLong = false;
    bool readAnything = false;

    for (;;)
    {
        const auto c = input.sbumpc();

        if (c == std::char_traits<char>::eof())
            return readAnything;

        readAnything = true;

        if (c == '\n')
            break;

        if (line.size() < maxBytes)
            line.push_back ((char) c);
        else
            tooLong = true;
    }

    if (! line.empty() && line.back() == '\r')
        line.pop_back();

    return true;
}

} // namespace SafeText
