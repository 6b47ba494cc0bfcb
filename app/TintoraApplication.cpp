#include "app/TintoraApplication.h"
#include "app/MainWindow.h"
#include "chart/GUI.h"
#include "chart/ChartImage.h"

#include "BuildInfo.h"

#include <iostream>

TintoraApplication::TintoraApplication() = default;

TintoraApplication::~TintoraApplication()
{
    mainWindow.reset();
    quitRequests.reset();
}

const juce::String TintoraApplication::getApplicationName()     { return BuildInfo::productName; }
const juce::String TintoraApplication::getApplicationVersion()  { return BuildInfo::version; }
bool TintoraApplication::moreThanOneInstanceAllowed()           { return true; }

void TintoraApplication::initialise (const juce::String&)
{
    // Without a screen there is nothing to show: say so plainly and leave
    // through the normal quit path instead of failing inside the window code.
    if (const auto reason = Platform::missingDisplayReason(); reason.isNotEmpty())
    {
        const auto name = getApplicationName();
        std::cerr << name << ": " << reason << "; " << name << " needs a graphical session." << std::endl;
        setApplicationReturnValue (1);
        quit();
        return;
    }

    // A logout or `kill` ends the program the way the close button does.
    quitRequests = std::make_unique<Platform::QuitRequests> ([this] { systemRequestedQuit(); });

    // The chart is decoded on another thread while the window is made and
    // the window manager maps it; the first paint takes it.
    GUI::startLoadingChart();

    // Arguments that are not options are ignored: the window is always the
    // same (options never get here: app/Main.cpp hands them to CommandLine).
    mainWindow.reset (new MainWindow (getApplicationName()));
}

void TintoraApplication::shutdown()
{
    mainWindow = nullptr;
    quitRequests = nullptr;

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
