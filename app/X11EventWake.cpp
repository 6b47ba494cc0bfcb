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

    // Already read into Xlib's queue, not waiting on the socket
    if (x11->xEventsQueued (display, QueuedAlready) == 0)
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
