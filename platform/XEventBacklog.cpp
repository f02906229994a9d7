#include "platform/JucesDisplay.h"
// The run loop's way to call the reader JUCE gave it for a connection, which juce_events.h leaves out.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "platform/XEventBacklog.h"

#include "platform/WindowFrames.h"

namespace platform
{
namespace
{
/** Whether Xlib holds events JUCE has not read; nothing is read off the connection to tell. */
bool eventsWaiting()
{
    auto* display = jucesDisplay();
    if (display == nullptr)
        return false;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    return XEventsQueued (display, QueuedAlready) > 0;
}
} // namespace

XEventBacklog::XEventBacklog()
{
    startTimerHz (WindowFrames::framesPerSecond);
}

XEventBacklog::~XEventBacklog()
{
    stopTimer();
    cancelPendingUpdate();
}

void XEventBacklog::timerCallback()
{
    if (eventsWaiting())
        triggerAsyncUpdate();
}

// From the loop itself, as JUCE reads its events, not from inside the frame JUCE is about to draw.
void XEventBacklog::handleAsyncUpdate()
{
    if (auto* display = jucesDisplay())
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (display));
}
} // namespace platform
