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

    if (hasWrongSize() && ! restorePending)
    {
        // Not at once: while a newly mapped X11 window is being managed, the
        // window manager replays configure requests from before it was shown,
        // and answering each with a new request would pin the window to an
        // outdated position. By the time this runs those have all arrived.
        restorePending = true;

        juce::MessageManager::callAsync ([this, safeWindow = juce::Component::SafePointer<juce::Component> (&window)]
        {
            if (safeWindow == nullptr)
                return;

            restorePending = false;

            if (hasWrongSize())
            {
                if (window.isFullScreen())
                    window.setFullScreen (false);

                applyNewBounds (window.getBounds());
            }
        });
    }
}

bool FixedContentSize::hasWrongSize() const
{
    return (window.getWidth() != width || window.getHeight() != height) && ! window.isMinimised();
}
