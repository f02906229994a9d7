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
} // namespace testcat
