#pragma once

#include <juce_events/juce_events.h>

// Brings the POSIX signals that concern a desktop program onto the message
// thread, where JUCE can be called safely:
//  - SIGTERM (what `kill` and a session's logout send) and SIGHUP (a closed
//    terminal) call onQuitRequest, the same path as the window's close button;
//  - SIGCHLD reaps finished child processes. JUCE starts the browser for the
//    link through a shell that it never waits for, which would otherwise
//    stay behind as a zombie for every click.
// JUCE already turns SIGINT into a quit. Does nothing on Windows.
class SignalRouter
{
public:
    explicit SignalRouter (std::function<void()> onQuitRequest);
    ~SignalRouter();

private:
    void handlePendingSignals();

    std::function<void()> onQuitRequest;
    int readEnd = -1;

    JUCE_DECLARE_NON_COPYABLE (SignalRouter)
};
