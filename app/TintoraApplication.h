/*
 * Declares the application object, which owns the window and the source of outside quit requests;
 * shutdown() releases the window first.
 */
#pragma once

#include "platform/Platform.h"

// The application object: creates the one window at start-up and destroys it
// at shut-down.
class TintoraApplication : public juce::JUCEApplication
{
public:
    TintoraApplication();
    // Defined in the .cpp, where MainWindow is a complete type, which unique_ptr needs to delete
    // it.
    ~TintoraApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;

    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    class MainWindow;

private:
    std::unique_ptr<Platform::QuitRequests> quitRequests;
    std::unique_ptr<MainWindow> mainWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TintoraApplication)
};
