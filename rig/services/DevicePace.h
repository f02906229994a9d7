#pragma once

#include <atomic>
#include <cstdint>

namespace services
{
/**
    Tells a device that plays in time from one whose thread spins or has stopped, by the frames its callbacks
    carry against the wall clock. A device clocked by its own hardware or server delivers its rate's worth of frames
    a second: many times that is a thread looping on errors (a sound server gone under an ALSA route, which
    retries without waiting and grows its memory at every try), none for seconds is a device that no longer plays.
    The frames are counted on the device's thread; the verdict is asked on the message thread.
*/
class DevicePace
{
public:
    enum class Verdict
    {
        steady,
        spinning, // far more frames than the wall clock allows
        stalled   // no frames for longer than a loaded machine holds one back
    };

    /** Starts watching a device that plays `sampleRate` frames a second, from `now` (a millisecond counter). */
    void restart (std::uint32_t now, double sampleRate);
    /** The device's thread: `frames` more were played. Lock-free; allocates nothing. */
    void played (int frames) noexcept { total.fetch_add (frames, std::memory_order_relaxed); }
    /** The verdict at `now` on the frames played so far. */
    Verdict check (std::uint32_t now);

    /** How long without a frame counts as stalled, the first frame after a start included. */
    static constexpr std::int32_t stallMs = 4000;
    /** The shortest span over which the pace is judged: one of the session's ticks. A spinning thread's retries
        grow its memory by tens of megabytes a second, so it is told at the first tick that sees it. */
    static constexpr std::int32_t windowMs = 250;
    /** How many times the wall clock's frames count as spinning. */
    static constexpr double spinFactor = 4.0;

private:
    std::atomic<std::int64_t> total { 0 };
    double rate = 0.0;
    std::int64_t lastTotal = 0;        // at the last check
    std::uint32_t lastProgressMs = 0;  // when a check last saw new frames (or the start)
    std::int64_t windowTotal = 0;      // at the start of the current window
    std::uint32_t windowStartMs = 0;
};
} // namespace services
