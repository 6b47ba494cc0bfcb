#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What an X11 window manager knows and does that JUCE doesn't pass on.
namespace X11WindowManager
{
    // The desktop's work area (_NET_WORKAREA: the screen less the panels'
    // struts) in physical pixels, or an empty rectangle where the manager
    // publishes none. JUCE gives each display's whole area as its user area.
    juce::Rectangle<int> workArea();

    // Asks the window manager what frame it will put around the window
    // (_NET_REQUEST_FRAME_EXTENTS, answered before the window is mapped) and
    // waits briefly for the answer; true once the window has it.
    bool requestFrameExtents (juce::ComponentPeer& peer);

    // True once the window is mapped and all its ancestors are: what is drawn
    // into it from then on is seen.
    bool isViewable (juce::ComponentPeer& peer);

    // If the window manager holds the window maximised or full screen (at
    // another client's request: JUCE's own flags don't know), asks it to
    // leave those states, which puts the window back where it was, and
    // returns true.
    bool leaveMaximisedOrFullScreen (juce::ComponentPeer& peer);
}
