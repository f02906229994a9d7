#include "platform/WindowFrames.h"

namespace platform
{
namespace
{
// The refresh rate JUCE's own frame timer is given: slow enough to cost nothing, and never none, which JUCE
// would take for a display that names no rate and replace by 100 Hz.
constexpr double jucesFrameHz = 1.0;

/** Names `jucesFrameHz` as every display's refresh rate, again after JUCE has read the displays anew. */
void slowJucesFrames()
{
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    for (auto& display : displays.displays)
        display.verticalFrequencyHz = jucesFrameHz;
}
} // namespace

WindowFrames::WindowFrames()
{
    slowJucesFrames();
    startTimerHz (framesPerSecond);
}

WindowFrames::~WindowFrames()
{
    stopTimer();
}

void WindowFrames::timerCallback()
{
    slowJucesFrames();
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            peer->performAnyPendingRepaintsNow();
}
} // namespace platform
