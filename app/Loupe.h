#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the eyedropper shows beside the pointer: the pixels around it,
// magnified, with the one under the pointer framed; below them that pixel's
// #rrggbb and its nearest JUCE name.
class Loupe : public juce::Component
{
public:
    static constexpr int pixelsAcross = 13;     // odd: the middle one is under the pointer
    static constexpr int zoom = 12;
    static constexpr int textHeight = 40;

    Loupe();

    // A square of pixelsAcross pixels, the pointer's in the middle
    void setPixels (const juce::Image& pixels);

    // The pixel under the pointer
    juce::Colour getColour() const;

    void paint (juce::Graphics& g) override;

private:
    juce::Image pixels;
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Loupe)
};
