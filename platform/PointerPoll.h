#pragma once

#include "platform/TickTimer.h"

namespace platform
{
/**
    Keeps JUCE's desktop from asking the display where the pointer is ten times a second. JUCE does so, on its
    timer thread and through a round trip to the display, while any listener to every mouse event of the desktop
    lives (each text editor keeps one for as long as it exists, a tooltip window another), only to report moves
    over other programs' windows, which none of the program's listeners waits for: the clicks and moves over its
    own windows come as events all the same. JUCE starts the poll again whenever such a listener comes or goes;
    this stops it again at its next tick, four a second on the message thread's own wakes. Message thread.
*/
class PointerPoll : private TickTimer
{
public:
    PointerPoll();
    ~PointerPoll() override;

    /** Whether JUCE's poll runs now. */
    static bool isJucesPollRunning();

    static constexpr int checksPerSecond = 4;

private:
    void timerCallback() override;
};
} // namespace platform
