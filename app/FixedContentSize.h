#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Holds a natively framed window's content at one size.
//
// JUCE applies a top-level window's size limits to its outer bounds, frame
// included, as soon as the platform reports the frame, so limits meant for
// the content would shrink it by the frame's size. This positioner receives
// every size the window's constrainer settles on and keeps the content's own
// size instead; matchLimitsToFrame() widens the limits by the frame once it
// is known, so that the platform's own resizing logic (Windows' sizing
// messages) arrives at the same content size.
class FixedContentSize : public juce::Component::Positioner
{
public:
    FixedContentSize (juce::ResizableWindow& window, int contentWidth, int contentHeight);

    void applyNewBounds (const juce::Rectangle<int>& newBounds) override;

    void matchLimitsToFrame();

private:
    juce::ResizableWindow& window;
    const int width, height;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FixedContentSize)
};
