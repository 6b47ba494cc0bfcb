// The eyedropper's hold on an X11 screen. It has a connection of its own to
// the X server, so its grabs and events never mix with JUCE's: the pointer
// and keyboard grabs end with this object, and at the latest when the
// connection closes, which the server does for a client that dies.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/Platform.h"

#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include <chrono>
#include <thread>

namespace Platform
{
namespace
{

// X.h's KeyPress event, whose name JUCE's headers take back for juce::KeyPress
constexpr int keyPressEvent = 2;

class X11ScreenGrab final : public ScreenGrab
{
public:
    X11ScreenGrab (::Display* displayToUse, Callbacks callbacksToUse)
        : display (displayToUse), callbacks (std::move (callbacksToUse)),
          root (XDefaultRootWindow (display)),
          cursor (XCreateFontCursor (display, XC_crosshair))
    {
    }

    ~X11ScreenGrab() override
    {
        if (watching)
            juce::LinuxEventLoop::unregisterFdCallback (XConnectionNumber (display));

        XUngrabKeyboard (display, CurrentTime);
        XUngrabPointer (display, CurrentTime);
        XFreeCursor (display, cursor);
        XSync (display, False);
        XCloseDisplay (display);
    }

    // The grabs, tried for a moment: a menu that has just closed, or the
    // key that started the pick, may still hold one
    juce::String grab()
    {
        constexpr unsigned int pointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

        for (int attempt = 0; attempt < 25; ++attempt)
        {
            if (XGrabPointer (display, root, False, pointerEvents, GrabModeAsync, GrabModeAsync,
                              None, cursor, CurrentTime) == GrabSuccess)
            {
                if (XGrabKeyboard (display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess)
                {
                    const auto fd = XConnectionNumber (display);
                    juce::LinuxEventLoop::registerFdCallback (fd, [this] (int) { handleEvents(); });

                    // Events that came in with a reply (reading pixels) wait
                    // in Xlib's queue, not on the socket
                    juce::LinuxEventLoop::setBufferedInputCheck (fd, [this] { return XEventsQueued (display, QueuedAlready) > 0; });
                    watching = true;
                    return {};
                }

                XUngrabPointer (display, CurrentTime);
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }

        return "another program holds the pointer or the keyboard";
    }

    juce::Point<int> pointer() override
    {
        ::Window rootReturn = 0, child = 0;
        int x = 0, y = 0, windowX = 0, windowY = 0;
        unsigned int mask = 0;
        XQueryPointer (display, root, &rootReturn, &child, &x, &y, &windowX, &windowY, &mask);
        return { x, y };
    }

    void movePointer (juce::Point<int> position) override
    {
        XWarpPointer (display, None, root, 0, 0, 0, 0, position.x, position.y);
        XFlush (display);
    }

    juce::Image read (juce::Rectangle<int> area) override
    {
        juce::Image pixels (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        const juce::Rectangle<int> screen (0, 0, XDisplayWidth (display, XDefaultScreen (display)),
                                           XDisplayHeight (display, XDefaultScreen (display)));
        const auto onScreen = area.getIntersection (screen);

        if (onScreen.isEmpty())
            return pixels;

        auto* image = XGetImage (display, root, onScreen.getX(), onScreen.getY(),
                                 (unsigned int) onScreen.getWidth(), (unsigned int) onScreen.getHeight(),
                                 AllPlanes, ZPixmap);
        if (image == nullptr)
            return pixels;

        const auto channel = [] (unsigned long pixel, unsigned long mask) -> juce::uint8
        {
            if (mask == 0)
                return 0;

            int shift = 0;
            while (((mask >> shift) & 1) == 0)
                ++shift;

            const auto bits = mask >> shift;
            return (juce::uint8) (((pixel & mask) >> shift) * 255 / bits);
        };

        for (int y = 0; y < onScreen.getHeight(); ++y)
        {
            for (int x = 0; x < onScreen.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (image, x, y);
                pixels.setPixelAt (onScreen.getX() - area.getX() + x, onScreen.getY() - area.getY() + y,
                                   juce::Colour (channel (pixel, image->red_mask),
                                                 channel (pixel, image->green_mask),
                                                 channel (pixel, image->blue_mask)));
            }
        }

        XDestroyImage (image);
        return pixels;
    }

private:
    void handleEvents()
    {
        // Reading pixels and moving the pointer can bring events in with
        // their replies, so the queue is emptied until nothing is left
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);

            switch (event.type)
            {
                case MotionNotify:
                    // Only the newest position matters
                    while (XCheckTypedEvent (display, MotionNotify, &event)) {}
                    callbacks.moved ({ event.xmotion.x_root, event.xmotion.y_root });
                    break;

                case ButtonPress:
                    if (event.xbutton.button == Button1)
                        return act (Action::pick, false);

                    if (event.xbutton.button == Button3)
                        return act (Action::cancel, false);

                    break;

                case keyPressEvent:
                    if (const auto action = actionFor (XLookupKeysym (&event.xkey, 0)))
                        return act (*action, (event.xkey.state & ShiftMask) != 0);

                    break;

                default:
                    break;
            }
        }
    }

    // The callback may end the grab (and this object): nothing after it
    void act (Action action, bool shift)
    {
        callbacks.acted (action, shift);
    }

    static std::optional<Action> actionFor (KeySym key)
    {
        switch (key)
        {
            case XK_Left:   case XK_KP_Left:    return Action::left;
            case XK_Right:  case XK_KP_Right:   return Action::right;
            case XK_Up:     case XK_KP_Up:      return Action::up;
            case XK_Down:   case XK_KP_Down:    return Action::down;
            case XK_Return: case XK_KP_Enter:   case XK_space:  return Action::pick;
            case XK_Escape:                     return Action::cancel;
            default:                            return std::nullopt;
        }
    }

    ::Display* display;
    Callbacks callbacks;
    ::Window root;
    ::Cursor cursor;
    bool watching = false;
};

} // namespace

std::unique_ptr<ScreenGrab> ScreenGrab::start (Callbacks callbacks, juce::String& whyNot)
{
    // Under Wayland the X server's root window holds only the X programs'
    // windows: everything else would read as black
    if (juce::SystemStats::getEnvironmentVariable ("WAYLAND_DISPLAY", {}).isNotEmpty())
    {
        whyNot = "this is a Wayland session, where only the desktop portal can read the screen";
        return nullptr;
    }

    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        whyNot = "the display cannot be opened";
        return nullptr;
    }

    auto grab = std::make_unique<X11ScreenGrab> (display, std::move (callbacks));

    if (whyNot = grab->grab(); whyNot.isNotEmpty())
        return nullptr;

    return grab;
}

} // namespace Platform
