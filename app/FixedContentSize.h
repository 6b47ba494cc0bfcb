#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Holds a natively framed window's content at one size.
//
// JUCE applies a top-level window's size limits to its outer bounds, frame
// included, as soon as the platform reports the frame, so limits meant for
// the content would shrink it by the frame's size. This positioner receives
// every size the window's constrainer settles on and keeps the content's own
// size instead. windowChanged(), called whenever the window has moved or been
// resized, widens the limits by the frame once that is known, so that the
// platform's own sizing logic (Windows' sizing messages) arrives at the same
// content size, and restores the size if something outside JUCE's constrainer
// changed it (any X11 client can ask the window manager to resize a window).
class FixedContentSize : public juce::Component::Positioner,
                         private juce::Timer
{
public:
    FixedContentSize (juce::ResizableWindow& window, int contentWidth, int contentHeight);

    void applyNewBounds (const juce::Rectangle<int>& newBounds) override;

    void windowChanged();

private:
    void timerCallback() override;
    bool hasWrongSize() const;

    static constexpr int restoreDelayMs = 250;

    juce::ResizableWindow& window;
    const int width, height;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FixedContentSize)
};
