#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The author link: JUCE's HyperlinkButton, with a focus mark (a button draws
// none of its own, so Tab to the link would seem to go nowhere) and opened
// by Space as well as Return, as any other button is.
class LinkButton : public juce::HyperlinkButton
{
public:
    using juce::HyperlinkButton::HyperlinkButton;

    bool keyPressed (const juce::KeyPress& key) override;

protected:
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinkButton)
};
