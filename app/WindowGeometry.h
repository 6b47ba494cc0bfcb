#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Holds the main window's content at one size, placed whole on the screen,
// scaled down uniformly where the screen is too small for it. Each piece
// answers one thing JUCE 7 does to a natively framed, fixed-size window:
//
// - Size limits are applied to the outer bounds, frame included, as soon as
//   the peer knows its frame (ComponentBoundsConstrainer::setBoundsForComponent,
//   and Windows' WM_SIZING / WM_WINDOWPOSCHANGING handlers), so limits meant
//   for the content would squeeze it by the frame. All of those hand the
//   constrainer the proposed and the current bounds in the same coordinates,
//   so checkBounds() here keeps the current size and takes only the proposed
//   position: the frame never matters.
// - For a resizable X11 window JUCE writes the window manager's size hints as
//   "limits minus frame" on every configure (XWindowSystem::updateConstraints),
//   and the frame can change before JUCE hears of it, which squeezed the
//   content for a moment after mapping. The X11 window is therefore described
//   as not resizable (styleFlags(), from the platform layer). XWindowSystem::setBounds then overwrites
//   the hints with position and size alone, so the manager may still resize,
//   maximise or full-screen the window at another client's request;
//   windowChanged() undoes that as soon as JUCE reports it.
// - Component::centreWithSize centres the content on the primary display and
//   ignores the frame, so on a small screen the title bar ends up above the
//   top edge. place() centres content and frame together in the user area
//   (panels and taskbar excluded), after scaling the window down through
//   getDesktopScaleFactor() if it would not fit there. On X11, JUCE's user
//   area is the whole screen (XWindowSystem::findDisplays), so the platform
//   layer reads the window manager's work area instead.
// - Right after an X11 window is mapped JUCE can act on a report of where it
//   was before it was placed (openbox answers each configure request made
//   while the window was unmapped, and JUCE's first paint sends the position
//   it last heard back to the manager: the forceSetBounds call in
//   LinuxRepaintManager::performAnyPendingRepaintsNow, juce_linux_Windowing.cpp),
//   leaving it in a corner for good. For
//   a moment after it is shown (placementHoldMs, far shorter than anyone
//   takes to grab a title bar) the window is put back where it was placed.
// - Until JUCE knows an X11 window's frame, XWindowSystem::setBounds asks the
//   manager to put the frame's corner where the content's should go, and JUCE
//   reads the frame only after it moves a window. When the frame arrived
//   after the first move or not, the window opened a title bar's height off,
//   or moved there after its first paint. place() asks the manager for the
//   frame first and lets JUCE read it before the move that places the window.
class WindowGeometry : public juce::ComponentBoundsConstrainer
{
public:
    WindowGeometry (juce::ResizableWindow& window, int contentWidth, int contentHeight);

    // Sizes, scales and centres the window; call once, before it is shown.
    void place();

    // Call whenever JUCE reports that the window has moved or been resized.
    void windowChanged();

    // How long after place() the window is held where it was placed
    static constexpr juce::uint32 placementHoldMs = 750;

    // How long the window manager gets to put the window back after being
    // asked to leave maximised or full screen, before the size is set directly
    static constexpr int managerRestoreMs = 250;

    // The window's scale on the desktop: 1 wherever it fits.
    float getScale() const noexcept     { return scale; }

    // The window's style flags, given JUCE's own for it.
    static int styleFlags (int juceStyleFlags);

    // The scale (at most 1) at which content and frame fit in `userArea`.
    static float scaleToFit (juce::Rectangle<int> userArea, juce::BorderSize<int> frame,
                             int contentWidth, int contentHeight);

    // Where content of the given size, scaled by `scale`, goes so that it and
    // its frame are centred in `userArea`, in the desktop's coordinates.
    static juce::Rectangle<int> centredContent (juce::Rectangle<int> userArea, juce::BorderSize<int> frame,
                                                int contentWidth, int contentHeight, float scale);

    // What place() assumes of a frame it can't see yet: an X11 window
    // manager only reports its frame once the window is mapped.
    static juce::BorderSize<int> frameAllowance()   { return { 32, 8, 8, 8 }; }

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits,
                      bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

private:
    bool hasWrongSize() const;
    bool hasLeftItsPlace() const;
    void restoreSize();

    juce::ResizableWindow& window;
    const int width, height;
    float scale = 1.0f;
    juce::Point<int> placedAt;
    juce::uint32 placedTime = 0;
    bool restorePending = false;        // a restore is queued
    bool managerRestoring = false;      // the window manager was asked to put it back

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowGeometry)
};
