#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

// What the program needs from the desktop that JUCE does not give it. One
// implementation per platform: platform/linux (X11) and platform/windows;
// CMake compiles the target's folder.
namespace Platform
{
    // The program's arguments, its own name left out: from argv where the
    // entry point has one, from the system's own command line where it has
    // not (Windows' WinMain)
    juce::StringArray commandLineArguments (int argc = 0, const char** argv = nullptr);

    // Lets the command line's answers reach the terminal it was started
    // from, for the streams the caller did not redirect. (A Windows GUI
    // program starts without a console.)
    void useParentConsole();

    // Standard input and output as bytes, for a protocol that counts them
    // (the language server): Windows' C runtime would turn "\n" into "\r\n"
    void useBinaryStandardStreams();

    // A process that serves a client for long (the language server): a
    // client that goes away ends it by a failed write, not by a signal, and
    // its heap keeps to a few arenas, however many cores the machine has
    void prepareServerProcess();

    // Ends this program (exit code 1, at once) when process `processId` has
    // gone: a language server must not outlive the editor that started it.
    // False where there is no such process now, or it cannot be watched;
    // then nothing happens. Watching the same process again adds nothing.
    bool exitWhenProcessEnds (juce::int64 processId);

    // Why no window can be opened here, in a few words for the terminal;
    // empty where one can
    juce::String missingDisplayReason();

    // The part of the screen that windows may cover (panels and docks left
    // out), in physical pixels; empty where JUCE's own user area is right
    juce::Rectangle<int> workArea();

    // Asks the window manager which frame it will give the window, without
    // waiting: the answer comes while the window's content is made
    void askForFrameExtents (juce::ComponentPeer& peer);

    // The same, then waits briefly for the answer; true once JUCE can read it
    bool requestFrameExtents (juce::ComponentPeer& peer);

    // Takes the window out of a maximised or full-screen state that the window
    // manager put it in; true if it was in one
    bool leaveMaximisedOrFullScreen (juce::ComponentPeer& peer);

    // The main window's style flags, given JUCE's own for it
    int windowStyleFlags (int juceStyleFlags);

    // The icon shown for the window, where the platform takes it from the
    // window rather than from the program's resources; `loadIcon` is only
    // called there
    void setWindowIcon (juce::ComponentPeer& peer, const std::function<juce::Image()>& loadIcon);

    // An eyedropper's hold on the screen: while it exists it has the pointer
    // and the keyboard to itself (clicks and keys reach no other window),
    // reports what they do, and reads the screen's pixels. Positions are the
    // screen's physical pixels.
    class ScreenGrab
    {
    public:
        enum class Action { left, right, up, down, pick, cancel };

        struct Callbacks
        {
            std::function<void (juce::Point<int> pointer)> moved;
            std::function<void (Action action, bool shift)> acted;     // keys and buttons
        };

        // The grab, or nullptr where the screen can't be read this way, with
        // `whyNot` saying why in a few words
        static std::unique_ptr<ScreenGrab> start (Callbacks callbacks, juce::String& whyNot);

        virtual ~ScreenGrab() = default;

        virtual juce::Point<int> pointer() = 0;
        virtual void movePointer (juce::Point<int> position) = 0;

        // The pixels of `area`, opaque; those off the screen are transparent
        virtual juce::Image read (juce::Rectangle<int> area) = 0;
    };

    // A pick made by the desktop itself where only it can read the screen (a
    // Wayland session, through the desktop portal); nullptr elsewhere.
    // `done` comes once, on the message thread: the colour, or nothing and
    // why (nothing and no reason when the user cancelled). Destroying the
    // pick stops waiting for it, and `done` does not come.
    class DesktopPick
    {
    public:
        using Done = std::function<void (std::optional<juce::Colour> colour, const juce::String& whyNot)>;

        static std::unique_ptr<DesktopPick> start (juce::ComponentPeer* parent, Done done);
        virtual ~DesktopPick() = default;
    };

    // While it exists, a request from the session to end the program (a
    // logout, `kill`) calls `onQuit` on the message thread, as the close
    // button does
    class QuitRequests
    {
    public:
        explicit QuitRequests (std::function<void()> onQuit);
        ~QuitRequests();

    private:
        struct Pimpl;
        std::unique_ptr<Pimpl> pimpl;

        JUCE_DECLARE_NON_COPYABLE (QuitRequests)
    };
}
