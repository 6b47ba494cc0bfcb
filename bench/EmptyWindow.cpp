#include <juce_gui_basics/juce_gui_basics.h>

// The yardstick for Tintora's start-up: an empty JUCE window of the same size
// with a native frame, built from the same JUCE library, painting one colour
// (the colour the probe waits for, 0xff1e90ff).
class EmptyWindowApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override     { return "Empty"; }
    const juce::String getApplicationVersion() override  { return "1.0"; }

    void initialise (const juce::String&) override
    {
        window = std::make_unique<Window>();
    }

    void shutdown() override { window = nullptr; }

private:
    struct Content : public juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1e90ff)); }
    };

    struct Window : public juce::DocumentWindow
    {
        Window() : DocumentWindow ("Empty", juce::Colours::black, DocumentWindow::allButtons, true)
        {
            setUsingNativeTitleBar (true);
            setContentOwned (new Content(), false);
            centreWithSize (1200, 740);
            setVisible (true);
        }

        void closeButtonPressed() override { juce::JUCEApplication::quit(); }
    };

    std::unique_ptr<Window> window;
};

START_JUCE_APPLICATION (EmptyWindowApplication)
