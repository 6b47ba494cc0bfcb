/*
 * Takes Space before the base class sees the key, and draws the focus outline after the base class
 * has painted, so the outline lies on top.
 */
#include "chart/LinkButton.h"

bool LinkButton::keyPressed (const juce::KeyPress& key)
{
    if (isEnabled() && key == juce::KeyPress (juce::KeyPress::spaceKey))
    {
        triggerClick();
        return true;
    }

    return HyperlinkButton::keyPressed (key);
}

void LinkButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    HyperlinkButton::paintButton (g, isHighlighted, isDown);

    // Button repaints itself when it gains or loses the focus
    if (hasKeyboardFocus (false))
    {
        g.setColour (juce::Colour (0xffdcdcdc));
        // Half a point in, so the one-point stroke stays wholly inside the bounds.
        g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 3.0f, 1.0f);
    }
}
