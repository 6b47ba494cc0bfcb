/*
 * Sizes the GUI, then paints background and component through one scaling transform into a
 * software image with rounded dimensions.
 */
#include "WindowRender.h"

juce::Image paintAsInWindow (GUI& gui, float scale)
{
    gui.setSize (1200, 740);

    const auto background = juce::Desktop::getInstance().getDefaultLookAndFeel()
                                .findColour (juce::ResizableWindow::backgroundColourId);

    juce::Image image (juce::Image::ARGB, juce::roundToInt (1200.0f * scale), juce::roundToInt (740.0f * scale),
                       true, juce::SoftwareImageType());

    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (background);
    // The true ignores the component's own alpha level.
    gui.paintEntireComponent (g, true);
    return image;
}
