#include "platform/Platform.h"

// Windows gives JUCE what the program needs on its own: the work area
// (Displays' userArea), the frame before the window is placed, the icon from
// the program's resources and the end of a session (WM_QUERYENDSESSION, which
// JUCE turns into systemRequestedQuit). What is left here is the answer that
// says so.

juce::String Platform::missingDisplayReason()
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return "no screen to open a window on";

    return {};
}

juce::Rectangle<int> Platform::workArea()                                   { return {}; }
void Platform::askForFrameExtents (juce::ComponentPeer&)                    {}
bool Platform::requestFrameExtents (juce::ComponentPeer&)                   { return false; }
bool Platform::leaveMaximisedOrFullScreen (juce::ComponentPeer&)            { return false; }
int Platform::windowStyleFlags (int juceStyleFlags)                         { return juceStyleFlags; }
void Platform::setWindowIcon (juce::ComponentPeer&, const std::function<juce::Image()>&) {}

// GDI reads every window on the screen: no desktop service needs asking
std::unique_ptr<Platform::DesktopPick> Platform::DesktopPick::start (juce::ComponentPeer*, Done)  { return nullptr; }

struct Platform::QuitRequests::Pimpl {};
Platform::QuitRequests::QuitRequests (std::function<void()>) {}
Platform::QuitRequests::~QuitRequests() = default;
