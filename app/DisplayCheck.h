#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace DisplayCheck
{
    // Empty when there is a screen to open the window on; otherwise one line
    // for the user saying what is missing. Without a display JUCE has no
    // screen geometry, and placing a window would dereference a null display.
    juce::String describeMissingDisplay();
}
