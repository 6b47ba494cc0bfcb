#include "app/FixedContentSize.h"

FixedContentSize::FixedContentSize (juce::ResizableWindow& w, int contentWidth, int contentHeight)
    : Positioner (w), window (w), width (contentWidth), height (contentHeight)
{
}

void FixedContentSize::applyNewBounds (const juce::Rectangle<int>& newBounds)
{
    window.setBounds (newBounds.withSize (width, height));
}

void FixedContentSize::matchLimitsToFrame()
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
}
