#pragma once

#include <cstdint>
#include <deque>
#include <utility>

namespace services
{
/**
    The running device's dropout counter sampled once a second over the last minute, so the setup screen can
    say how many dropouts the last minute held. A counter that goes back (the device restarted it) or that the
    device cannot report starts the history afresh. Message thread.
*/
class DropoutHistory
{
public:
    /** Whether a second has passed since the last sample, or none was taken yet. */
    bool isSampleDue (std::uint32_t at) const;
    /** Takes the device's cumulative dropout count at `at` (a millisecond counter); a negative count, a device
        that does not report them or none at all, empties the history. */
    void record (std::uint32_t at, int count);
    /** Forgets every sample, as for another device or the same one opened again; the next is still taken at
        its second. */
    void clear() { samples.clear(); }
    /** Dropouts between the oldest and the newest sample of the last minute; -1 while none was taken. */
    int inLastMinute() const;

private:
    std::deque<std::pair<std::uint32_t, int>> samples; // (millisecond counter, cumulative dropouts), oldest first
    std::uint32_t lastSampleMs = 0;                     // 0: none taken yet
};
} // namespace services
