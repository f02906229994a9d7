#include "platform/JucesDisplay.h"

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

void WindowFrames::sendDrawings()
{
    if (auto* display = jucesDisplay())
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        XFlush (display);
    }
}

void WindowFrames::timerCallback()
{
    slowJucesFrames();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
        {
            // As JUCE's own frame does: a drawing still on its way to the server holds the next one back until
            // the server says it was shown, which may already wait in Xlib's queue.
            if (windowSystem != nullptr)
                windowSystem->processPendingPaintsForWindow ((::Window) peer->getNativeHandle());
            peer->performAnyPendingRepaintsNow();
        }
}
} // namespace platform
