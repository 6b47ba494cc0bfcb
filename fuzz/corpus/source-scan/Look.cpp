// The look of the plug-in: every way JUCE code writes a colour.
// Commented out, and not a colour: juce::Colour (0xff000000)
/* Neither is this: Colour::fromRGB (1, 2, 3), nor "#ffffff" */
#include <JuceHeader.h>

namespace look
{
const juce::Colour background (0xff2c2c2c);
const juce::Colour panel { 0xFF'1E'90'FF };
const auto accent   = juce::Colour (0x1e90ff);
const auto shadow   = Colour (0x80000000u);
const auto octal    = Colour (0777);
const auto rgb      = Colour::fromRGB (30, 144, 255);
const auto rgba     = juce::Colour::fromRGBA (255, 0, 0, 0x80);
const auto mixed    = Colour ((uint8) 255, (uint8) 165, (uint8) 0, 0.5f);
const auto floats   = Colour::fromFloatRGBA (1.0f, 0.5f, 0.0f, 1.0f);
const auto hsv      = Colour::fromHSV (0.0f, 1.0f, 1.0f, 1.0f);
const auto hsl      = juce::Colour::fromHSL (0.5f, 1.0f, 0.5f, 1.0f);
const auto hsb      = Colour (0.5f, 1.0f, 1.0f, (uint8) 255);
const auto parsed   = Colour::fromString ("#febc27");
const auto full     = Colour::fromString ("ff1e90ff");
const auto named    = juce::Colours::rebeccapurple;
const auto dimmed   = Colours::white.withAlpha (0.5f);
const auto text     = "label colour: #1e90ff";
const auto json     = R"json({ "fill": "rgb(255 0 0)", "comment": "Colour (0xff00ff00)" })json";
const auto notCode  = "Colour (0xff00ff00) in a string is text";
const auto variable = Colour (red, green, blue);
const auto ambiguous = Colour (30, 144, 255, 128);
const auto split    = Colour (0xff\
ffffff);
}
