/*
 * Reads one to three dotted numbers as a version, refusing the whole text if any of it doesn't
 * fit, and writes a version back with all three.
 */
#include "scan/JuceVersion.h"

#include <charconv>

std::optional<JuceVersion> JuceVersion::parse (std::string_view text)
{
    // Parts left out stay 0: "7" gives 7.0.0, not the struct's default patch.
    int parts[3] {};
    int count = 0;
    const auto* p = text.data();
    const auto* end = text.data() + text.size();

    while (count < 3)
    {
        const auto result = std::from_chars (p, end, parts[count]);

        // from_chars accepts a minus sign, so negatives are refused here.
        if (result.ec != std::errc() || parts[count] < 0 || parts[count] > 999)
            return std::nullopt;

        ++count;
        p = result.ptr;

        if (p == end)
            break;

        if (*p != '.' || count == 3)
            return std::nullopt;

        ++p;
    }

    if (p != end)
        return std::nullopt;

    return JuceVersion { parts[0], parts[1], parts[2] };
}

std::string JuceVersion::toString() const
{
    return std::to_string (major) + "." + std::to_string (minor) + "." + std::to_string (patch);
}
