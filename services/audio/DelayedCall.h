#pragma once

#include <functional>

namespace services
{
/**
    Calls `function` on the message thread once at least `delayMs` have passed. JUCE's own delayed call can come
    up to a tenth of a second early: its timer thread counts a new timer down by all the time it slept before the
    timer was added. A mute that must outlast a device's reopening cannot be lifted early, so the call is put off
    again until its time has really come.
*/
void callNoSoonerThan (int delayMs, std::function<void()> function);
} // namespace services
