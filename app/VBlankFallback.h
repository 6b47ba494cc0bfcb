#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// JUCE 7 on Windows turns repaint requests into WM_PAINT messages only when a
// thread waiting on DXGI's IDXGIOutput::WaitForVBlank wakes up (the peer's
// VSyncThread). Where that wait fails, nothing a window changes after its
// first paint is ever shown: Wine's DXGI stubs it (E_NOTIMPL), and so may a
// session without a real display output. While no vblank arrives, this hands
// the pending repaints on from a timer at the same pace instead.
class VBlankFallback : private juce::Timer
{
public:
    explicit VBlankFallback (juce::Component& topLevelWindow);

private:
    void timerCallback() override;

    juce::uint32 lastVBlank = 0;

    // Follows the window's peer, whichever it is
    juce::VBlankAttachment vBlank;

    // A vblank is due every 7 to 17 ms; none for this long means none come
    static constexpr juce::uint32 silenceMs = 100;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VBlankFallback)
};
