// A level meter, written by hand
#include <juce_gui_basics/juce_gui_basics.h>

void paintMeter (juce::Graphics& g, juce::Rectangle<float> area, float gain)
{
    // Six digits by mistake: the bar is never seen
    g.setColour (juce::Colour (0x1e90ff));
    g.fillRect (area.removeFromTop (4.0f));

    // A fade from nothing to the colour itself
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x595c6b), 0.0f, 0.0f,
                                             juce::Colour (0xff595c6b), 0.0f, area.getHeight(), false));
    g.fillRect (area);

    // The level's own alpha
    g.setColour (juce::Colour (0xff595c6b).withAlpha (gain));
    g.fillRect (area.reduced (2.0f));

    // Alphas beyond JUCE's range: the first clipped to opaque, the second wrapped
    g.setColour (juce::Colour ((juce::uint8) 40, (juce::uint8) 40, (juce::uint8) 40, 120.0f));
    g.drawRect (area);
    g.setColour (juce::Colour::fromRGBA (30, 144, 255, 300));
    g.drawRect (area.expanded (1.0f));
}

// The meter's look, colour by colour
const juce::LookAndFeel_V4::ColourScheme meterScheme { 0xff323e44, 0xff263238, 0xff323e44,
                                                       0xff8e989b, 0xffffffff, 0xff42a2c8,
                                                       0xffffffff, 0xff181f22, 0xffffffff };
