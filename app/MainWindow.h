#pragma once

#include "app/TintoraApplication.h"
#include "app/Eyedropper.h"
#include "app/WindowGeometry.h"
#include "chart/ChartLayout.h"

// The only top-level window: a native frame around a fixed 1200 x 740 chart.
class TintoraApplication::MainWindow : public juce::DocumentWindow
{
public:
    explicit MainWindow (const juce::String& name);

    void closeButtonPressed() override;

    static constexpr int contentWidth  = ChartLayout::windowWidth;
    static constexpr int contentHeight = ChartLayout::windowHeight;

    void focusGained (FocusChangeType cause) override;

    void moved() override;
    void resized() override;
    int getDesktopWindowStyleFlags() const override;
    float getDesktopScaleFactor() const override;

private:
    // Size, placement and fit on small screens
    WindowGeometry geometry { *this, contentWidth, contentHeight };

    // Picks from the screen for the chart; made with it
    std::unique_ptr<Eyedropper> eyedropper;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
