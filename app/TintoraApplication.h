#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SignalRouter;
class VBlankFallback;
class X11EventWake;

// The application object: creates the one window at start-up and destroys it
// at shut-down.
class TintoraApplication : public juce::JUCEApplication
{
public:
    TintoraApplication();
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
    std::unique_ptr<SignalRouter> signalRouter;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<VBlankFallback> vBlankFallback;
    std::unique_ptr<X11EventWake> x11EventWake;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TintoraApplication)
};
