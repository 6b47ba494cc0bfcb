/*
 * Splits bytes into well-formed UTF-8 characters and stray bytes. Validation and mending both walk
 * the input with the same single-character check and advance by the length it returns, so they
 * agree on what counts as a character. Nothing is kept between calls.
 */
#include "json/Utf8.h"

namespace Utf8
{

size_t sequenceLength (std::string_view bytes)
{
    if (bytes.empty())
        return 0;

    // An index past the end reads as 0, which is below each range tested, so a sequence cut off by
    // the end of the view is refused instead of read beyond it.
    const auto at = [&] (size_t i) { return i < bytes.size() ? (unsigned char) bytes[i] : 0u; };
    const auto lead = at (0);

    if (lead < 0x80)
        return 1;

    // The second byte's range depends on the lead: that is what rules out
    // overlong forms, surrogates and code points past U+10FFFF
    unsigned low = 0x80, high = 0xbf;
    size_t length = 0;

    if (lead >= 0xc2 && lead <= 0xdf)       length = 2;
    else if (lead == 0xe0)                  { length = 3; low = 0xa0; }
    else if (lead == 0xed)                  { length = 3; high = 0x9f; }
    else if (lead >= 0xe1 && lead <= 0xef)  length = 3;
    else if (lead == 0xf0)                  { length = 4; low = 0x90; }
    else if (lead == 0xf4)                  { length = 4; high = 0x8f; }
    else if (lead >= 0xf1 && lead <= 0xf3)  length = 4;
    else                                    return 0;

    if (at (1) < low || at (1) > high)
        return 0;

    for (size_t i = 2; i < length; ++i)
        if (at (i) < 0x80 || at (i) > 0xbf)
            return 0;

    return length;
}

bool isValid (std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size();)
    {
        // Most text is ASCII: eight bytes at a time past it
        while (i + 8 <= bytes.size())
        {
            unsigned char any = 0;

            for (size_t j = 0; j < 8; ++j)
                any |= (unsigned char) bytes[i + j];

            if (any >= 0x80)
                break;

            i += 8;
        }

        if (i == bytes.size())
            break;

        const auto length = sequenceLength (bytes.substr (i));

        if (length == 0)
            return false;

        i += length;
    }

    return true;
}

std::string mended (std::string_view bytes)
{
    std::string result;
    result.reserve (bytes.size());

    for (size_t i = 0; i < bytes.size();)
    {
        if (const auto length = sequenceLength (bytes.substr (i)); length > 0)
        {
            result.append (bytes.substr (i, length));
            i += length;
        }
        else
        {
            // U+FFFD, and only one byte is skipped: "\xe2\x82" before an 'A' gives two of these,
            // and the A is kept.
            result.append ("\xef\xbf\xbd");
            ++i;
        }
    }

    return result;
}

} // namespace Utf8
