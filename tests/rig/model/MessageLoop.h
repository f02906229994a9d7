#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace testcat
{
/** Runs the message loop until `done` holds or the time is up; true when it held. */
inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

/** Runs the message loop for a while, for checks that something does not happen. */
inline void pumpFor (int ms)
{
    pumpUntil ([] { return false; }, ms);
}

/** Runs the message loop until a timer `hz` times a second has been called `ticks` times; false when they have not
    come within `timeoutMs`. A view's timer of that rate is called as often, however late a loaded machine runs the
    loop (a late timer is called once, not once for each interval missed): a check that something does not happen
    over so many of a view's ticks neither flakes nor passes on fewer ticks than it names. */
inline bool pumpTicks (int ticks, int hz, int timeoutMs = 60000)
{
    struct Counter : juce::Timer
    {
        int count = 0;
        void timerCallback() override { ++count; }
    } counter;
    counter.startTimerHz (hz);
    return pumpUntil ([&counter, ticks] { return counter.count >= ticks; }, timeoutMs);
}
} // namespace testcat
