#pragma once

#include "chart/mylaf.h"

// The window's content: the chart picture, the drop-down naming every swatch
// and the author link. Everything is built and placed once, in the
// constructor; nothing moves afterwards.
class GUI : public juce::Component,
            public juce::ComboBox::Listener
{
public:
    GUI();

    // The same component, with other picture bytes in place of the embedded
    // chart. Bytes that don't decode leave the chart empty.
    GUI (const void* chartData, size_t chartDataSize);

    ~GUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void comboBoxChanged (juce::ComboBox* comboBoxThatHasChanged) override;

    const juce::Image& getChartImage() const noexcept { return chartImage; }

private:
    std::unique_ptr<juce::ComboBox> comboBox;
    std::unique_ptr<juce::HyperlinkButton> hyperlinkButton;
    juce::Image chartImage;

    // Declared last so that it outlives nothing that uses it: the drop-down is
    // deleted in the destructor, before this goes.
    mylaf comboLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI)
};
