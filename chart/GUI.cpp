#include "chart/GUI.h"
#include "chart/ChartImage.h"
#include "chart/ColourCatalogue.h"

#include "BinaryData.h"
#include "BuildInfo.h"

GUI::GUI()
    : GUI (BinaryData::chart_bg_png, (size_t) BinaryData::chart_bg_pngSize)
{
}

GUI::GUI (const void* chartData, size_t chartDataSize)
{
    comboBox.reset (new juce::ComboBox ("new combo box"));
    addAndMakeVisible (comboBox.get());
    comboBox->setEditableText (false);
    comboBox->setJustificationType (juce::Justification::centredLeft);
    comboBox->setTextWhenNothingSelected (TRANS ("Tintora Name & Value"));
    comboBox->setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));

    for (const auto& entry : ColourCatalogue::getEntries())
        comboBox->addItem (TRANS (entry.text), entry.id);

    comboBox->addListener (this);
    comboBox->setLookAndFeel (&comboLookAndFeel);
    comboBox->setBounds (832, 40, 280, 24);

    hyperlinkButton.reset (new juce::HyperlinkButton (TRANS ("KESTRAVO"), juce::URL (BuildInfo::authorUrl)));
    addAndMakeVisible (hyperlinkButton.get());
    hyperlinkButton->setTooltip (TRANS (BuildInfo::authorUrl));
    hyperlinkButton->setButtonText (TRANS ("KESTRAVO"));
    hyperlinkButton->setColour (juce::HyperlinkButton::textColourId, juce::Colour (0xff8d8d8d));
    hyperlinkButton->setBounds (8, 656, 128, 24);

    // Decoded once, through JUCE's image cache; later components get the same image.
    chartImage = ChartImage::load (chartData, chartDataSize);

    setSize (1200, 700);
}

GUI::~GUI()
{
    // The drop-down must be gone before the look-and-feel it draws with.
    comboBox = nullptr;
    hyperlinkButton = nullptr;
}

void GUI::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x25cbcbcb));

    g.setColour (juce::Colours::black);
    g.drawImageWithin (chartImage, 0, 0, 1200, 700, juce::RectanglePlacement::centred, false);
}

void GUI::resized()
{
}

void GUI::comboBoxChanged (juce::ComboBox*)
{
}
