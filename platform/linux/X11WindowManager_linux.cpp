// The window-manager side of the platform layer on X11 (EWMH), through
// JUCE's X11 layer, which already has the display open and Xlib loaded
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/Platform.h"

#include <chrono>
#include <thread>

namespace Platform
{
    namespace
    {
        using namespace juce;

        // The _NET_WM_STATE atoms the window has now, among `wanted`
        Array<Atom> statesAmong (::Display* display, ::Window window, const Array<Atom>& wanted)
        {
            Array<Atom> found;
            const auto netWmState = XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_WM_STATE");

            if (netWmState == None)
                return found;

            XWindowSystemUtilities::GetXProperty property (display, window, netWmState, 0, 64, false, XA_ATOM);

            if (property.success && property.actualFormat == 32 && property.data != nullptr)
            {
                const auto* atoms = reinterpret_cast<const unsigned long*> (property.data);

                for (unsigned long i = 0; i < property.numItems; ++i)
                    if (wanted.contains ((Atom) atoms[i]))
                        found.addIfNotAlreadyThere ((Atom) atoms[i]);
            }

            return found;
        }

        // EWMH: requests to the window manager are client messages to the root window
        void sendToManager (::Display* display, ::Window window, const char* messageType,
                            long first = 0, long second = 0, long third = 0, long fourth = 0)
        {
            auto* x11 = X11Symbols::getInstance();

            XClientMessageEvent message {};
            message.type = ClientMessage;
            message.display = display;
            message.window = window;
            message.message_type = XWindowSystemUtilities::Atoms::getCreating (display, messageType);
            message.format = 32;
            message.data.l[0] = first;
            message.data.l[1] = second;
            message.data.l[2] = third;
            message.data.l[3] = fourth;

            x11->xSendEvent (display, x11->xRootWindow (display, x11->xDefaultScreen (display)), False,
                             SubstructureRedirectMask | SubstructureNotifyMask, (XEvent*) &message);
            x11->xFlush (display);
        }

        void removeStates (::Display* display, ::Window window, Atom first, Atom second)
        {
            // _NET_WM_STATE_REMOVE, from an application
            sendToManager (display, window, "_NET_WM_STATE", 0, (long) first, (long) second, 1);
        }

        // The display and the X11 window behind a peer; false where either is missing
        bool nativeWindowOf (ComponentPeer& peer, ::Display*& display, ::Window& window)
        {
            display = XWindowSystem::getInstance()->getDisplay();
            window = (::Window) peer.getNativeHandle();
            return display != nullptr && window != 0;
        }

        bool hasFrameExtents (::Display* display, ::Window window)
        {
            XWindowSystemUtilities::ScopedXLock lock;
            const auto extents = XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_FRAME_EXTENTS");
            XWindowSystemUtilities::GetXProperty property (display, window, extents, 0, 4, false, XA_CARDINAL);
            return property.success && property.actualFormat == 32 && property.numItems == 4;
        }
    }

    // JUCE's user area on X11 is the whole screen (XWindowSystem::findDisplays
    // in juce_linux_XWindowSystem.cpp reads no work area); the panels are left
    // out of the window manager's _NET_WORKAREA.
    Rectangle<int> workArea()
    {
        auto* display = XWindowSystem::getInstance()->getDisplay();

        if (display == nullptr)
            return {};

        XWindowSystemUtilities::ScopedXLock lock;
        const auto netWorkArea = XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_WORKAREA");

        if (netWorkArea == None)
            return {};

        auto* x11 = X11Symbols::getInstance();
        const auto root = x11->xRootWindow (display, x11->xDefaultScreen (display));

        // One x, y, width, height per virtual desktop; all alike under the usual managers
        XWindowSystemUtilities::GetXProperty property (display, root, netWorkArea, 0, 4, false, XA_CARDINAL);

        if (! property.success || property.actualFormat != 32 || property.numItems < 4 || property.data == nullptr)
            return {};

        const auto* values = reinterpret_cast<const long*> (property.data);
        return { (int) values[0], (int) values[1], (int) values[2], (int) values[3] };
    }

    // JUCE reads a window's frame only after it has moved the window
    // (LinuxComponentPeer::updateBorderSize, from the configure events), and
    // until then XWindowSystem::setBounds puts the frame where the content
    // should go: ask the manager now (_NET_REQUEST_FRAME_EXTENTS).
    void askForFrameExtents (ComponentPeer& peer)
    {
        ::Display* display = nullptr;
        ::Window window = 0;

        if (! nativeWindowOf (peer, display, window))
            return;

        XWindowSystemUtilities::ScopedXLock lock;
        sendToManager (display, window, "_NET_REQUEST_FRAME_EXTENTS");
        X11Symbols::getInstance()->xFlush (display);
    }

    bool requestFrameExtents (ComponentPeer& peer)
    {
        ::Display* display = nullptr;
        ::Window window = 0;

        if (! nativeWindowOf (peer, display, window))
            return false;

        if (hasFrameExtents (display, window))
            return true;

        askForFrameExtents (peer);

        // A manager answers within a millisecond or so and the first frame
        // waits for it, so look often; one without the request never
        // answers, so give up after 100 ms.
        const auto giveUpAt = juce::Time::getMillisecondCounterHiRes() + 100.0;

        while (! hasFrameExtents (display, window))
        {
            if (juce::Time::getMillisecondCounterHiRes() > giveUpAt)
                return false;

            std::this_thread::sleep_for (std::chrono::microseconds (250));
        }

        return true;
    }

    bool leaveMaximisedOrFullScreen (ComponentPeer& peer)
    {
        ::Display* display = nullptr;
        ::Window window = 0;

        if (! nativeWindowOf (peer, display, window))
            return false;

        XWindowSystemUtilities::ScopedXLock lock;

        const auto fullScreen = XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_WM_STATE_FULLSCREEN");
        const auto maxHorz    = XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_WM_STATE_MAXIMIZED_HORZ");
        const auto maxVert    = XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_WM_STATE_MAXIMIZED_VERT");

        const auto states = statesAmong (display, window, { fullScreen, maxHorz, maxVert });

        if (states.isEmpty())
            return false;

        if (states.contains (fullScreen))
            removeStates (display, window, fullScreen, None);

        if (states.contains (maxHorz) || states.contains (maxVert))
            removeStates (display, window, maxHorz, maxVert);

        return true;
    }

    // For a resizable window JUCE writes the manager's size hints as "limits
    // minus frame" on every configure (XWindowSystem::updateConstraints), and
    // the frame can change before JUCE hears of it, which squeezed the content
    // for a moment after mapping; so the window is described as not resizable.
    int windowStyleFlags (int juceStyleFlags)
    {
        return juceStyleFlags & ~ComponentPeer::windowIsResizable;
    }

    // Windows shows the icon from the program's resources; an X11 window
    // manager only knows the one set on the window (_NET_WM_ICON).
    void setWindowIcon (ComponentPeer& peer, const std::function<Image()>& loadIcon)
    {
        peer.setIcon (loadIcon());
    }
}
