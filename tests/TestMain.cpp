#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

// JUCE's GUI classes need its message manager and desktop, even off-screen.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
