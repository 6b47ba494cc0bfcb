#include "app/TintoraApplication.h"
#include "app/MainWindow.h"

#include "BuildInfo.h"

TintoraApplication::TintoraApplication() = default;

TintoraApplication::~TintoraApplication()
{
    mainWindow.reset();
}

const juce::String TintoraApplication::getApplicationName()     { return BuildInfo::productName; }
const juce::String TintoraApplication::getApplicationVersion()  { return BuildInfo::version; }
bool TintoraApplication::moreThanOneInstanceAllowed()           { return true; }

void TintoraApplication::initialise (const juce::String&)
{
    // The command line is deliberately ignored: the window is always the same.
    mainWindow.reset (new MainWindow (getApplicationName()));
}

void TintoraApplication::shutdown()
{
    mainWindow = nullptr;
}

void TintoraApplication::anotherInstanceStarted (const juce::String&)
{
}

void TintoraApplication::systemRequestedQuit()
{
    quit();
}
