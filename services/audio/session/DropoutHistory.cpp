/*
 * Turns a cumulative dropout counter into a figure for the last minute by subtracting the oldest
 * kept sample from the newest.
 */
#include "services/audio/session/DropoutHistory.h"

#include "platform/MonotonicClock.h"

namespace services
{
namespace
{
constexpr std::int32_t sampleIntervalMs = 1000;
constexpr std::int32_t windowMs = 60000;
} // namespace

bool DropoutHistory::isSampleDue (std::uint32_t at) const
{
    return lastSampleMs == 0 || platform::elapsedSince (lastSampleMs, at) >= sampleIntervalMs;
}

void DropoutHistory::record (std::uint32_t at, int count)
{
    // Set before the count is judged, so a device without a figure also waits a second for its
    // next sample.
    lastSampleMs = at;
    if (count < 0)
    {
        samples.clear();
        return;
    }
    if (! samples.empty() && count < samples.back().second)
        samples.clear(); // the device restarted its counter
    samples.emplace_back (at, count);
    while (samples.size() > 1 && platform::elapsedSince (samples.front().first, at) > windowMs)
        samples.pop_front();
}

int DropoutHistory::inLastMinute() const
{
    // Counts 5, 7 and 12 give 7; a single sample gives 0.
    return samples.empty() ? -1 : samples.back().second - samples.front().second;
}
} // namespace services
