#include "platform/Platform.h"

juce::String Platform::missingDisplayReason()
{
    // Like every X11 program, no DISPLAY means no display. JUCE would fall
    // back to ":0.0" (XWindowSystem::initialiseXDisplay in
    // juce_linux_XWindowSystem.cpp), putting the window on whatever screen
    // that is: someone else's desktop, when started from a remote shell.
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});

    if (display.isEmpty())
        return "no display to open a window on (DISPLAY is not set)";

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return "cannot open the display '" + display + "'";

    return {};
}
