#pragma once

#include "platform/Platform.h"

#include <optional>

class GUI;
class Loupe;

// A pick from the screen: holds the pointer and the keyboard, shows the loupe
// beside the pointer as it moves (the arrow keys move it by a pixel, by ten
// with Shift), and ends with a click, Enter or Space as a paste ends: in the
// chart, which finds the nearest entry. Escape or a right click ends it with
// nothing changed. Where only the desktop can read the screen (Wayland), the
// desktop's own picker does all of that, and the answer ends the same way.
class Eyedropper
{
public:
    explicit Eyedropper (GUI& chart);
    ~Eyedropper();

    void start();
    bool isPicking() const      { return grab != nullptr || desktopPick != nullptr; }

private:
    void moved (juce::Point<int> pointer);
    void acted (Platform::ScreenGrab::Action action, bool shift);
    void finish (std::optional<juce::Colour> picked);

    GUI& chart;
    std::unique_ptr<Platform::ScreenGrab> grab;
    std::unique_ptr<Platform::DesktopPick> desktopPick;
    std::unique_ptr<Loupe> loupe;

    JUCE_DECLARE_NON_COPYABLE (Eyedropper)
};
