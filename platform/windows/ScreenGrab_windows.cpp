// The eyedropper's hold on a Windows screen. Low-level mouse and keyboard
// hooks take the buttons and keys of the pick before any window sees them,
// so a click picks instead of reaching the program under the pointer; the
// pointer itself is followed on a timer while the pick runs; GDI reads the
// screen (BitBlt from the screen's DC; without CAPTUREBLT, so layered
// windows are left out).
#include "platform/Platform.h"

#include <windows.h>

namespace Platform
{
namespace
{

class WindowsScreenGrab;
// The hook procedures are static and get no user pointer, so they reach the running grab through
// this. It is set from constructor to destructor, and start() refuses a second grab while it is
// set.
WindowsScreenGrab* activeGrab = nullptr;

class WindowsScreenGrab final : public ScreenGrab,
                                private juce::Timer
{
public:
    // Windows calls low-level hooks on the thread that installed them, through its message loop,
    // so this must run on a thread that pumps messages.
    explicit WindowsScreenGrab (Callbacks callbacksToUse)
        : callbacks (std::move (callbacksToUse))
    {
        activeGrab = this;
        const auto module = GetModuleHandleW (nullptr);
        mouseHook = SetWindowsHookExW (WH_MOUSE_LL, mouseProc, module, 0);
        keyboardHook = SetWindowsHookExW (WH_KEYBOARD_LL, keyboardProc, module, 0);
        // The starting position counts as already reported, so the first moved() comes only once
        // the pointer has left it.
        last = pointer();
        startTimerHz (60);
    }

    ~WindowsScreenGrab() override
    {
        stopTimer();

        if (mouseHook != nullptr)     UnhookWindowsHookEx (mouseHook);
        if (keyboardHook != nullptr)  UnhookWindowsHookEx (keyboardHook);

        activeGrab = nullptr;
    }

    bool isHooked() const     { return mouseHook != nullptr && keyboardHook != nullptr; }

    juce::Point<int> pointer() override
    {
        POINT p {};
        GetCursorPos (&p);
        return { (int) p.x, (int) p.y };
    }

    // Checks the position at once instead of waiting up to a sixtieth of a second for the next
    // tick, so moved() is called before this returns if the pointer's position changed.
    void movePointer (juce::Point<int> position) override
    {
        SetCursorPos (position.x, position.y);
        timerCallback();
    }

    // The result always has the size of the area asked for. Parts outside the screen stay
    // transparent, and so does the whole image if the copy fails.
    juce::Image read (juce::Rectangle<int> area) override
    {
        juce::Image pixels (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        // The virtual screen spans all monitors, and its origin is negative when one lies left of
        // or above the primary.
        const juce::Rectangle<int> screen (GetSystemMetrics (SM_XVIRTUALSCREEN), GetSystemMetrics (SM_YVIRTUALSCREEN),
                                           GetSystemMetrics (SM_CXVIRTUALSCREEN), GetSystemMetrics (SM_CYVIRTUALSCREEN));
        const auto onScreen = area.getIntersection (screen);

        if (onScreen.isEmpty())
            return pixels;

        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof (info.bmiHeader);
        info.bmiHeader.biWidth = onScreen.getWidth();
        info.bmiHeader.biHeight = -onScreen.getHeight();      // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;

        const auto screenDC = GetDC (nullptr);
        const auto memoryDC = CreateCompatibleDC (screenDC);
        void* bits = nullptr;
        const auto bitmap = CreateDIBSection (screenDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);

        if (bitmap != nullptr && bits != nullptr)
        {
            const auto previous = SelectObject (memoryDC, bitmap);

            if (BitBlt (memoryDC, 0, 0, onScreen.getWidth(), onScreen.getHeight(), screenDC,
                        onScreen.getX(), onScreen.getY(), SRCCOPY))
            {
                // GDI may batch its drawing; the bits are complete for direct reading only after a
                // flush.
                GdiFlush();
                const auto* bgrx = static_cast<const juce::uint8*> (bits);

                for (int y = 0; y < onScreen.getHeight(); ++y)
                {
                    for (int x = 0; x < onScreen.getWidth(); ++x)
                    {
                        // Four bytes a pixel leave no padding between rows: in a copy 4 wide, x 2
                        // of row 1 starts at byte 4 * (1 * 4 + 2) = 24. The bytes run blue, green,
                        // red.
                        const auto* p = bgrx + 4 * (y * onScreen.getWidth() + x);
                        // Shifts by what was clipped off: an area from x -3, 7 wide, on a screen
                        // starting at 0 keeps 4 columns, and the first lands in column 0 - (-3) =
                        // 3.
                        pixels.setPixelAt (onScreen.getX() - area.getX() + x, onScreen.getY() - area.getY() + y,
                                           juce::Colour (p[2], p[1], p[0]));
                    }
                }
            }

            // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back
            // first.
            SelectObject (memoryDC, previous);
        }

        if (bitmap != nullptr)
            DeleteObject (bitmap);

        DeleteDC (memoryDC);
        ReleaseDC (nullptr, screenDC);
        return pixels;
    }

private:
    void timerCallback() override
    {
        const auto now = pointer();

        if (now != last)
        {
            // Stored before the callback, so a movePointer() made from inside it does not report
            // the same position again.
            last = now;
            callbacks.moved (now);
        }
    }

    // What a hook takes is handed on from the message loop, not from inside
    // the hook, which may end the grab
    void post (Action action, bool shift)
    {
        juce::MessageManager::callAsync ([action, shift]
        {
            // Looked up again on delivery, since the grab may have ended while the message was
            // queued.
            if (activeGrab != nullptr)
                activeGrab->callbacks.acted (action, shift);
        });
    }

    // Returning 1 swallows the event. Button releases are swallowed along with presses; moves and
    // the wheel pass on to the next hook.
    static LRESULT CALLBACK mouseProc (int code, WPARAM message, LPARAM data)
    {
        if (code == HC_ACTION && activeGrab != nullptr)
        {
            switch (message)
            {
                case WM_LBUTTONDOWN:    activeGrab->post (Action::pick, false);   return 1;
                case WM_RBUTTONDOWN:    activeGrab->post (Action::cancel, false); return 1;
                case WM_LBUTTONUP:
                case WM_RBUTTONUP:
                case WM_MBUTTONDOWN:
                case WM_MBUTTONUP:      return 1;
                default:                break;
            }
        }

        return CallNextHookEx (nullptr, code, message, data);
    }

    static LRESULT CALLBACK keyboardProc (int code, WPARAM message, LPARAM data)
    {
        if (code == HC_ACTION && activeGrab != nullptr)
        {
            const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*> (data);
            const auto down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
            // The high bit tells whether the key is down at this moment.
            const auto shift = (GetAsyncKeyState (VK_SHIFT) & 0x8000) != 0;
            std::optional<Action> action;

            switch (key->vkCode)
            {
                case VK_LEFT:    action = Action::left; break;
                case VK_RIGHT:   action = Action::right; break;
                case VK_UP:      action = Action::up; break;
                case VK_DOWN:    action = Action::down; break;
                case VK_RETURN:
                case VK_SPACE:   action = Action::pick; break;
                case VK_ESCAPE:  action = Action::cancel; break;
                default:         break;
            }

            if (action)
            {
                // Only presses act, auto-repeat included, so a held arrow key keeps stepping. The
                // release is swallowed too, and keys without an action go through to other
                // programs.
                if (down)
                    activeGrab->post (*action, shift);

                return 1;
            }
        }

        return CallNextHookEx (nullptr, code, message, data);
    }

    Callbacks callbacks;
    HHOOK mouseHook = nullptr, keyboardHook = nullptr;
    juce::Point<int> last;
};

} // namespace

std::unique_ptr<ScreenGrab> ScreenGrab::start (Callbacks callbacks, juce::String& whyNot)
{
    if (activeGrab != nullptr)
    {
        whyNot = "a pick is already running";
        return nullptr;
    }

    auto grab = std::make_unique<WindowsScreenGrab> (std::move (callbacks));

    // One hook may have been installed without the other; destroying the grab on return removes it
    // and clears activeGrab, so a later start can try again.
    if (! grab->isHooked())
    {
        whyNot = "Windows refused the mouse and keyboard hooks";
        return nullptr;
    }

    return grab;
}

} // namespace Platform
