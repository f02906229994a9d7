#pragma once

#include "platform/TickTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform
{
/**
    Draws what the program's windows have waiting to be repainted, 60 times a second on the message thread's own
    ticks. JUCE draws a window's repaints at each of its frames, counted for every window by a timer on its timer
    thread at the display's refresh rate (100 Hz where the display names none, as a virtual display does), which
    wakes that thread three to four times a frame and the message thread once more, whether anything changed or
    not. That timer follows the refresh rate JUCE read from the displays: naming 1 Hz there slows it to once a
    second from the next time a window is placed or built, and these frames, which ride on the wakes of the 5 ms
    tick, take its place. Built before the first window (so that it starts slow) and kept while any window lives.
    Message thread.
*/
class WindowFrames : private TickTimer
{
public:
    WindowFrames();
    ~WindowFrames() override;

    static constexpr int framesPerSecond = 60;

    /** Sends what the windows drew to the display at once: Xlib holds a drawing in its queue until the program next
        asks the display something, which a long step on the message thread puts off. */
    static void sendDrawings();

private:
    void timerCallback() override;
};
} // namespace platform
