#include "app/WindowGeometry.h"
#include "platform/Platform.h"

WindowGeometry::WindowGeometry (juce::ResizableWindow& w, int contentWidth, int contentHeight)
    : window (w), width (contentWidth), height (contentHeight)
{
}

float WindowGeometry::scaleToFit (juce::Rectangle<int> userArea, juce::BorderSize<int> frame,
                                  int contentWidth, int contentHeight)
{
    const auto room = frame.subtractedFrom (userArea);

    if (room.isEmpty())
        return 1.0f;    // nothing sensible to fit into: leave the window as it is

    const auto fit = juce::jmin (1.0f,
                                 (float) room.getWidth()  / (float) contentWidth,
                                 (float) room.getHeight() / (float) contentHeight);

    // Whole twentieths: 1200 x 740 then maps to whole pixels (60 x 37 per
    // step) and back, where any other scale would round the window's size
    // to 1199 or 741 on its way through the platform.
    return juce::jmax (1, (int) std::floor (fit * 20.0f + 1.0e-4f)) / 20.0f;
}

juce::Rectangle<int> WindowGeometry::centredContent (juce::Rectangle<int> userArea, juce::BorderSize<int> frame,
                                                     int contentWidth, int contentHeight, float scale)
{
    const auto onScreen = juce::Rectangle<float> ((float) contentWidth * scale, (float) contentHeight * scale);
    const auto outer = juce::Rectangle<float> (onScreen.getWidth()  + (float) frame.getLeftAndRight(),
                                               onScreen.getHeight() + (float) frame.getTopAndBottom())
                           .withCentre (userArea.toFloat().getCentre());

    // Never above or left of the user area: the title bar must stay reachable
    const auto topLeft = juce::Point<float> (juce::jmax (outer.getX(), (float) userArea.getX()) + (float) frame.getLeft(),
                                             juce::jmax (outer.getY(), (float) userArea.getY()) + (float) frame.getTop());

    // A window scaled on the desktop has its position in scaled coordinates too
    return { juce::roundToInt (topLeft.x / scale), juce::roundToInt (topLeft.y / scale), contentWidth, contentHeight };
}

int WindowGeometry::styleFlags (int juceStyleFlags)
{
    return Platform::windowStyleFlags (juceStyleFlags);
}

void WindowGeometry::place()
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getPrimaryDisplay();

    if (display == nullptr)
        return;

    auto userArea = display->userArea;

    // Where JUCE's user area includes the panels (X11), the platform knows better
    if (const auto workArea = Platform::workArea(); ! workArea.isEmpty())
        userArea = userArea.getIntersection (displays.physicalToLogical (workArea, display));

    juce::BorderSize<int> frame = frameAllowance();

    if (auto* peer = window.getPeer())
    {
        // Until JUCE knows the frame it asks the X11 window manager to put
        // the frame where the content should go (XWindowSystem::setBounds),
        // and it only reads the frame after moving the window; so ask the
        // manager for it now and let JUCE see it with a first move.
        if (! peer->getFrameSizeIfPresent() && Platform::requestFrameExtents (*peer))
            window.setTopLeftPosition (window.getPosition() + juce::Point<int> (1, 1));

        if (const auto known = peer->getFrameSizeIfPresent())
            frame = *known;
    }

    // The desktop's coordinates don't depend on this window's own scale
    scale = scaleToFit (userArea, frame, width, height);
    window.setBounds (centredContent (userArea, frame, width, height, scale));

    placedAt = window.getPosition();
    placedTime = juce::Time::getMillisecondCounter();
}

void WindowGeometry::windowChanged()
{
    // One restore at a time, and none while the window manager is putting the
    // window back: the moves and resizes reported meanwhile are stale, and
    // acting on them (say, a size set at the full-screen position) would
    // fight the manager's own restore.
    if (restorePending || managerRestoring || (! hasWrongSize() && ! hasLeftItsPlace()))
        return;

    restorePending = true;

    // Not from inside the move or resize being reported: JUCE may still be
    // in the middle of applying it.
    juce::MessageManager::callAsync ([safeWindow = juce::Component::SafePointer<juce::ResizableWindow> (&window), this]
                                     {
                                         if (safeWindow == nullptr)
                                             return;

                                         restorePending = false;

                                         if (hasWrongSize())
                                             restoreSize();
                                         else if (hasLeftItsPlace())
                                             window.setTopLeftPosition (placedAt);
                                     });
}

bool WindowGeometry::hasLeftItsPlace() const
{
    return juce::Time::getMillisecondCounter() - placedTime < placementHoldMs
        && window.getPosition() != placedAt
        && window.isShowing() && ! window.isMinimised();
}

bool WindowGeometry::hasWrongSize() const
{
    return (window.getWidth() != width || window.getHeight() != height)
        && window.isShowing() && ! window.isMinimised();
}

void WindowGeometry::restoreSize()
{
    // Maximised through the title bar on Windows: JUCE's own full-screen mode,
    // which it leaves by going back to the bounds it had before.
    if (window.isFullScreen())
    {
        window.setFullScreen (false);
        return;
    }

    // Maximised or full screen by the window manager, at another client's
    // request: leaving those states puts the window back where it was.
    if (auto* peer = window.getPeer())
    {
        if (Platform::leaveMaximisedOrFullScreen (*peer))
        {
            // Checked again once the manager has had time to do it
            managerRestoring = true;
            juce::Timer::callAfterDelay (managerRestoreMs,
                                         [safeWindow = juce::Component::SafePointer<juce::ResizableWindow> (&window), this]
                                         {
                                             if (safeWindow == nullptr)
                                                 return;

                                             managerRestoring = false;
                                             windowChanged();
                                         });
            return;
        }
    }

    window.setSize (width, height);
}

void WindowGeometry::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                  const juce::Rectangle<int>&,
                                  bool isStretchingTop, bool isStretchingLeft, bool, bool)
{
    // Whatever size is proposed, the current one stays; a move is a move. A
    // drag of the top or left edge moves nothing.
    bounds.setSize (previousBounds.getWidth(), previousBounds.getHeight());

    if (isStretchingLeft)
        bounds.setX (previousBounds.getX());

    if (isStretchingTop)
        bounds.setY (previousBounds.getY());
}
