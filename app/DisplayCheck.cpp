#include "app/DisplayCheck.h"

#include "BuildInfo.h"

juce::String DisplayCheck::describeMissingDisplay()
{
    const juce::String name (BuildInfo::productName);
    const auto needs = "; " + name + " needs a graphical session.";

   #if JUCE_LINUX || JUCE_BSD
    // Like every X11 program, no DISPLAY means no display. (JUCE would fall
    // back to ":0.0", putting the window on whatever screen that is, e.g.
    // someone else's desktop when started from a remote shell.)
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});

    if (display.isEmpty())
        return name + ": no display to open a window on (DISPLAY is not set)" + needs;

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return name + ": cannot open the display '" + display + "'" + needs;
   #else
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return name + ": no screen to open a window on" + needs;
   #endif

    return {};
}
