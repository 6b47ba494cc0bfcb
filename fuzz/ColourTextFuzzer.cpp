// libFuzzer target for the colour-text reader: whatever the bytes, reading
// them must not crash, leak, hang or stray into undefined behaviour, and what
// it reads must hold together.
#include "colour/ColourText.h"
#include "colour/SafeText.h"

#include <cstdint>
#include <cstdlib>

namespace
{
    void check (bool condition)
    {
        if (! condition)
            std::abort();
    }

    void read (const juce::String& text)
    {
        const auto colour = ColourText::parse (text);

        // The note on alpha left out comes only with a colour that has none
        const auto reading = ColourText::read (text);
        check (reading.has_value() == colour.has_value());

        if (reading && reading->alphaLeftOut)
            check (reading->colour.getAlpha() == 0 && (reading->colour.getARGB() & 0xffffffu) != 0);

        // A colour read back from JUCE's own hex form is the same colour
        if (colour)
            check (ColourText::parse (juce::String::formatted ("0x%08x", (unsigned) colour->getARGB())) == colour);

        // The excerpt is one printable line, no longer than asked (and its ellipsis)
        const auto shown = SafeText::excerpt (text);
        check (shown.length() <= 25);

        for (auto c : shown)
            check (c >= 0x20 && ! (c >= 0x7f && c < 0xa0));
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const char*> (data);

    // The bytes as they are, malformed UTF-8 and all, as JUCE's clipboard
    // hands them over; and as the command line makes them safe
    read (juce::String::fromUTF8 (bytes, (int) size));
    read (SafeText::fromBytes (bytes, size));
    return 0;
}
