#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A mouse event at `p` in `c`, as a click there delivers it
inline juce::MouseEvent clickAt (juce::Component& c, juce::Point<int> p, juce::ModifierKeys mods = {})
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), mods,
             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, now, p.toFloat(), now, 1, false };
}
