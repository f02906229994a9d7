#pragma once

#include <juce_core/juce_core.h>

namespace services
{
/** Sleeps in steps of `stepMs` until `done()` holds or `mostMs` have gone by; whether it holds. For the waits on
    another thread, a library or a server that must never hang the message thread: never on an audio thread. */
template <typename Condition>
bool waitUntil (Condition&& done, int mostMs, int stepMs = 5)
{
    for (int waited = 0; ! done(); waited += stepMs)
    {
        if (waited >= mostMs)
            return false;
        juce::Thread::sleep (stepMs);
    }
    return true;
}
} // namespace services
