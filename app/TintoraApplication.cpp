#include "app/TintoraApplication.h"
#include "app/MainWindow.h"
#include "app/DisplayCheck.h"
#include "app/SignalRouter.h"
#include "app/VBlankFallback.h"
#include "app/X11EventWake.h"
#include "chart/GUI.h"
#include "chart/ChartImage.h"

#include "BuildInfo.h"

#include <iostream>

TintoraApplication::TintoraApplication() = default;

TintoraApplication::~TintoraApplication()
{
    x11EventWake.reset();
    vBlankFallback.reset();
    mainWindow.reset();
    signalRouter.reset();
}

const juce::String TintoraApplication::getApplicationName()     { return BuildInfo::productName; }
const juce::String TintoraApplication::getApplicationVersion()  { return BuildInfo::version; }
bool TintoraApplication::moreThanOneInstanceAllowed()           { return true; }

void TintoraApplication::initialise (const juce::String&)
{
    // Without a screen there is nothing to show: say so plainly and leave
    // through the normal quit path instead of failing inside the window code.
    if (const auto problem = DisplayCheck::describeMissingDisplay(); problem.isNotEmpty())
    {
        std::cerr << problem << std::endl;
        setApplicationReturnValue (1);
        quit();
        return;
    }

    // A logout or `kill` ends the program the way the close button does.
    signalRouter = std::make_unique<SignalRouter> ([this] { systemRequestedQuit(); });

    // The chart is decoded on another thread while the window is made and
    // the window manager maps it; the first paint takes it.
    GUI::startLoadingChart();

    // The command line is deliberately ignored: the window is always the same.
    mainWindow.reset (new MainWindow (getApplicationName()));

   #if JUCE_LINUX || JUCE_BSD
    // X events Xlib has queued behind JUCE's back (a close request among
    // them) are handled, not left waiting for the next one to arrive.
    x11EventWake = std::make_unique<X11EventWake>();
   #endif

   #if JUCE_WINDOWS
    // Where Windows reports no vblank (Wine does not), nothing would be
    // repainted after the first frame.
    vBlankFallback = std::make_unique<VBlankFallback> (*mainWindow);
   #endif
}

void TintoraApplication::shutdown()
{
    x11EventWake = nullptr;
    vBlankFallback = nullptr;
    mainWindow = nullptr;
    signalRouter = nullptr;

    // Closed before the first paint: the decoded chart must not outlive JUCE
    ChartImage::discardPreload();
}

void TintoraApplication::anotherInstanceStarted (const juce::String&)
{
}

void TintoraApplication::systemRequestedQuit()
{
    // An open drop-down list goes first, so nothing is left waiting on it.
    juce::PopupMenu::dismissAllActiveMenus();
    quit();
}
