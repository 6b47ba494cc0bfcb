/*
 * Builds one constant colour from hue, saturation, brightness and alpha.
 */
#include <juce_graphics/juce_graphics.h>

const auto sky = juce::Colour::fromHSV (0.1f, 0.2f, 0.3f, (juce::uint8) 128);
