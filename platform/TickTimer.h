#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace platform
{
/**
    A repeating timer on the message thread, called as `juce::Timer` is, whose ticks share the message thread's
    wakes. JUCE's timers are counted by a thread of their own that wakes two to four times for every tick it hands
    over, and its ticks fall wherever each timer happened to start; this timer is counted on the message thread's
    own loop (a kernel timer it polls beside the display), and a tick due within the shortest running period (at
    most half its own period) comes early with the tick that wakes the thread, so that every timer running beside
    the fastest one costs no wake of its own. Each timer keeps its own rate on average. Every timer of the program is
    one of these, a one-shot too (stopped in its callback, or `callAfterDelay`); where coming early would matter the
    callback measures the wait itself. Message thread.
*/
class TickTimer
{
public:
    TickTimer() = default;
    virtual ~TickTimer();

    TickTimer (const TickTimer&) = delete;
    TickTimer& operator= (const TickTimer&) = delete;

    virtual void timerCallback() = 0;

    /** Starts (or restarts) the ticks, the first one `intervalMs` from now. */
    void startTimer (int intervalMs);
    void startTimerHz (int hz);
    void stopTimer();
    bool isTimerRunning() const { return intervalMs > 0; }
    int getTimerInterval() const { return intervalMs; }

private:
    int intervalMs = 0;
};

/** Calls `function` once on the message thread, on a tick of a `TickTimer` of its own, once at least `delayMs` have
    passed: a tick that comes early with a faster timer's wake is put off to the call's time. A call not yet made
    when JUCE shuts down is dropped. Message thread. */
void callAfterDelay (int delayMs, std::function<void()> function);
} // namespace platform
