#include "app/FixedContentSize.h"

FixedContentSize::FixedContentSize (juce::ResizableWindow& w, int contentWidth, int contentHeight)
    : Positioner (w), window (w), width (contentWidth), height (contentHeight)
{
}

void FixedContentSize::applyNewBounds (const juce::Rectangle<int>& newBounds)
{
    window.setBounds (newBounds.withSize (width, height));
}

void FixedContentSize::windowChanged()
{
    auto* peer = window.getPeer();
    auto* limits = window.getConstrainer();

    if (peer == nullptr || limits == nullptr)
        return;

    if (const auto frame = peer->getFrameSizeIfPresent())
    {
        const auto outerWidth  = width  + frame->getLeftAndRight();
        const auto outerHeight = height + frame->getTopAndBottom();

        if (limits->getMinimumWidth()  != outerWidth  || limits->getMaximumWidth()  != outerWidth
         || limits->getMinimumHeight() != outerHeight || limits->getMaximumHeight() != outerHeight)
            limits->setSizeLimits (outerWidth, outerHeight, outerWidth, outerHeight);
    }

    if (! hasWrongSize())
        return;

    // Before the window is shown nobody else is moving it: correct it at once,
    // so the native window is never created or mapped at another size.
    if (! window.isShowing())
    {
        applyNewBounds (window.getBounds());
        return;
    }

    // Once shown, not at once: right after a window is mapped, the X11 window
    // manager replays configure requests from before it was shown, each
    // reported back as if the window had been moved or resized. Answering one
    // of those would pin the window to an outdated position, so the size is
    // restored only once the window has been left alone for a moment.
    startTimer (restoreDelayMs);
}

void FixedContentSize::timerCallback()
{
    stopTimer();

    if (! hasWrongSize())
        return;

    if (window.isFullScreen())
        window.setFullScreen (false);

    applyNewBounds (window.getBounds());
}

bool FixedContentSize::hasWrongSize() const
{
    return (window.getWidth() != width || window.getHeight() != height) && ! window.isMinimised();
}
