#pragma once

#include "platform/TickTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform
{
/**
    Hands JUCE the X events that wait in Xlib's queue where JUCE's message loop cannot see them. JUCE reads the X
    server's events when its loop finds the display's connection readable, but any question asked of the server on
    the message thread (JUCE making sure a drawing was shown, the program measuring the window's frame) reads every
    event that came before the answer into Xlib's queue and leaves the connection with nothing to read: those
    events wait there until another one arrives, which on a quiet window may be minutes later. Until then JUCE keeps
    what it knew before; a window the player moved keeps its old place in JUCE, which puts it back there when it
    next draws after a pause. At each frame (`WindowFrames::framesPerSecond`, on the message thread's own ticks)
    the queue is looked at, and whatever waits there is handed to JUCE's own reader on the next pass of the loop.
    Message thread; build it once JUCE has opened its display, and end it before the window.
*/
class XEventBacklog : private juce::AsyncUpdater, private TickTimer
{
public:
    XEventBacklog();
    ~XEventBacklog() override;

    XEventBacklog (const XEventBacklog&) = delete;
    XEventBacklog& operator= (const XEventBacklog&) = delete;

private:
    void handleAsyncUpdate() override;
    void timerCallback() override;
};
} // namespace platform
