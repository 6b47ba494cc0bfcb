#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The drop-down's look: JUCE's first-generation drawing in near-black with
// whitesmoke text, arrow and button. Its pop-up list inherits the same look.
class mylaf : public juce::LookAndFeel_V1
{
public:
    mylaf()
    {
        setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff222222));
        setColour (juce::ComboBox::arrowColourId,      juce::Colours::whitesmoke);
        setColour (juce::ComboBox::buttonColourId,     juce::Colours::whitesmoke);
        setColour (juce::ComboBox::textColourId,       juce::Colours::whitesmoke);
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (mylaf)
};
