#pragma once

#include <string>
#include <string_view>

// URIs' percent-encoding: every byte that `keep` does not pass written as
// %XX (upper-case hex digits). `keep` is asked with the byte and its index.
// SARIF's paths and editors' file: URIs keep different sets of bytes.
template <typename KeepByte>
void appendPercentEncoded (std::string& uri, std::string_view bytes, KeepByte keep)
{
    static const char* const hexDigits = "0123456789ABCDEF";

    for (size_t i = 0; i < bytes.size(); ++i)
    {
        const auto c = (unsigned char) bytes[i];

        if (keep (c, i))
        {
            uri += (char) c;
        }
        else
        {
            uri += '%';
            uri += hexDigits[c >> 4];
            uri += hexDigits[c & 15];
        }
    }
}
