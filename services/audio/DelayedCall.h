#pragma once

#include <functional>

namespace services
{
/**
    Calls `function` on the message thread once at least `delayMs` have passed. A delayed call on the message
    thread's ticks (`platform::callAfterDelay`) can come early, on the wake of a faster timer. A mute that must
    outlast a device's reopening cannot be lifted early, so the call is put off again until its time has really
    come.
*/
void callNoSoonerThan (int delayMs, std::function<void()> function);
} // namespace services
