/*
 * Stores the figures asked for with a deadline, and reports that deadline's passing once per
 * start.
 */
#include "services/audio/session/RateBufferCountdown.h"

#include "platform/MonotonicClock.h"

namespace services
{
void RateBufferCountdown::start (double newRate, int newBuffer, std::uint32_t at)
{
    rate = newRate;
    buffer = newBuffer;
    active = true;
    deadline = at + lengthMs;
}

bool RateBufferCountdown::endIfDue (std::uint32_t at)
{
    // Started at 5000, the deadline is 15000: 14999 gives -1 and runs on, 15000 ends it.
    if (! active || platform::elapsedSince (deadline, at) < 0)
        return false;
    active = false;
    return true;
}

std::int32_t RateBufferCountdown::remainingMs() const
{
    return platform::elapsedSince (platform::millisecondsNow(), deadline);
}
} // namespace services
