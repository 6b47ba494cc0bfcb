// JUCE's X11 layer, which already has the display open and Xlib loaded
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "app/X11EventWake.h"

X11EventWake::X11EventWake()
{
    startTimer (intervalMs);
}

void X11EventWake::timerCallback()
{
    using namespace juce;

    auto* display = XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr || ComponentPeer::getNumPeers() == 0)
        return;

    auto* x11 = X11Symbols::getInstance();
    XWindowSystemUtilities::ScopedXLock lock;

    // Events already read off the socket, into Xlib's queue or the queue of
    // the XCB connection beneath it (where a reply's wait leaves them), are
    // moved into Xlib's queue and counted; the socket is only read if it has
    // data, so this never blocks.
    if (x11->xEventsQueued (display, QueuedAfterReading) == 0)
        return;

    // Any client message to one of our own windows comes back over the
    // socket; JUCE ignores a type it doesn't know.
    XClientMessageEvent wake {};
    wake.type = ClientMessage;
    wake.display = display;
    wake.window = (::Window) ComponentPeer::getPeer (0)->getNativeHandle();
    wake.message_type = XWindowSystemUtilities::Atoms::getCreating (display, "_TINTORA_WAKE");
    wake.format = 32;

    x11->xSendEvent (display, wake.window, False, NoEventMask, (XEvent*) &wake);
    x11->xFlush (display);
}
