#include "platform/Platform.h"

juce::String Platform::describeMissingDisplay (const juce::String& productName)
{
    const auto needs = "; " + productName + " needs a graphical session.";

    // Like every X11 program, no DISPLAY means no display. JUCE would fall
    // back to ":0.0" (XWindowSystem::initialiseXDisplay in
    // juce_linux_XWindowSystem.cpp), putting the window on whatever screen
    // that is: someone else's desktop, when started from a remote shell.
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});

    if (display.isEmpty())
        return productName + ": no display to open a window on (DISPLAY is not set)" + needs;

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return productName + ": cannot open the display '" + display + "'" + needs;

    return {};
}
