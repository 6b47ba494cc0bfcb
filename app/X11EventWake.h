#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// JUCE 7 reads X events only when the X connection's socket becomes readable
// (XWindowSystem's fd callback, drained with XPending). Any round trip made
// elsewhere on the message thread (XQueryPointer from a pop-up list's timer,
// a property read) lets Xlib read waiting events off the socket into its own
// queue; nothing then wakes the loop for them, and they wait there until some
// other event arrives. A close request from the window manager could wait for
// good: the program sat idle with the request in Xlib's queue, until a key
// press woke it. This checks Xlib's queue (and the XCB queue beneath it) on
// a short timer and, when events wait there, sends the program a no-op
// event, whose arrival on the socket makes JUCE drain the queue.
class X11EventWake : private juce::Timer
{
public:
    X11EventWake();

private:
    void timerCallback() override;

    static constexpr int intervalMs = 50;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (X11EventWake)
};
