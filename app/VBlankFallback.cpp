#include "app/VBlankFallback.h"

VBlankFallback::VBlankFallback (juce::Component& topLevelWindow)
    : vBlank (&topLevelWindow, [this] { lastVBlank = juce::Time::getMillisecondCounter(); })
{
    startTimerHz (60);
}

void VBlankFallback::timerCallback()
{
    if (juce::Time::getMillisecondCounter() - lastVBlank < silenceMs)
        return;

    // Every window of the program: the main one and any open list or menu
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            peer->performAnyPendingRepaintsNow();
}
