// The fade panel, laid out in the GUI editor: only what is between a //[…]
// marker and its //[/…] is kept when the editor saves the file again

//[Headers] You can add your own extra header files here...
#include <juce_gui_basics/juce_gui_basics.h>
//[/Headers]

class FadePanel : public juce::Component
{
public:
    FadePanel()
    {
        title.setColour (juce::Label::backgroundColourId, juce::Colour (0x1e90ff));
        title.setColour (juce::Label::textColourId, juce::Colour (0xff2c2c2c));
        addAndMakeVisible (title);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff323e44));
        g.setColour (juce::Colour (0xfebc27));
        g.fillRect (10, 10, 80, 20);
    }

private:
    juce::Label title { "title", "Fade" };
};

#if 0
/*  The editor's record of the layout:

BEGIN_JUCER_METADATA

<JUCER_COMPONENT documentType="Component" className="FadePanel" parentClasses="public juce::Component"
                 initialWidth="200" initialHeight="40">
  <BACKGROUND backgroundColour="ff323e44">
    <RECT pos="10 10 80 20" fill="solid: febc27" hasStroke="0"/>
  </BACKGROUND>
  <LABEL name="title" id="5d1c2e8a7b3f4e60" bkgCol="1e90ff" textCol="ff2c2c2c" labelText="Fade"/>
</JUCER_COMPONENT>

END_JUCER_METADATA
*/
#endif
