#include "colour/SafeText.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace SafeText
{
namespace
{

// The number of bytes of the well-formed UTF-8 character at `p` (Unicode's
// table 3-7: no overlong forms, no surrogates, nothing past U+10FFFF), or 0
// where it is malformed; never looks past `end`, nor past a terminating zero
int utf8Length (const char* p, const char* end)
{
    const auto lead = (unsigned char) *p;

    if (lead < 0x80)
        return 1;

    unsigned low = 0x80, high = 0xbf;
    int length = 0;

    if (lead >= 0xc2 && lead <= 0xdf)       length = 2;
    else if (lead == 0xe0)                  { length = 3; low = 0xa0; }
    else if (lead == 0xed)                  { length = 3; high = 0x9f; }
    else if (lead >= 0xe1 && lead <= 0xef)  length = 3;
    else if (lead == 0xf0)                  { length = 4; low = 0x90; }
    else if (lead == 0xf4)                  { length = 4; high = 0x8f; }
    else if (lead >= 0xf1 && lead <= 0xf3)  length = 4;
    else                                    return 0;

    if (end - p < length)
        return 0;

    for (int i = 1; i < length; ++i)
    {
        const auto c = (unsigned char) p[i];

        if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xbf))
            return 0;
    }

    return length;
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

    const auto* end = data + size;
    const auto* p = data;

    while (p < end && utf8Length (p, end) > 0)
        p += utf8Length (p, end);

    if (p == end)
        return juce::String::fromUTF8 (data, (int) size);

    // Each byte that starts no character reads as U+FFFD; the characters
    // around it are kept as they are, so a column counted past it is true
    std::string mended (data, (size_t) (p - data));
    mended.reserve (size + 16);

    while (p < end)
    {
        if (const auto length = utf8Length (p, end); length > 0)
        {
            mended.append (p, (size_t) length);
            p += length;
        }
        else
        {
            mended.append ("\xef\xbf\xbd");
            ++p;
        }
    }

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
