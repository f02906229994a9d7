#pragma once

#include <atomic>
#include <cstdint>

namespace services
{
/**
    Tells a device that plays in time from one whose thread spins or has stopped. A device clocked by its own
    hardware or server delivers its rate's worth of frames a second and its thread, outside the callbacks it makes,
    mostly waits: a thread looping on errors (a sound server gone under an ALSA route, which retries without waiting
    and grows its memory at every try) either delivers many times the frames the wall clock allows or burns a core
    between its callbacks, however slowly each try runs; none for seconds is a device that no longer plays. The time
    the callbacks themselves take (the rig's processing, however heavy) is not the device's and is not counted.
    The device's thread reports its frames and its CPU clock; the verdict is asked on the message thread.
*/
class DevicePace
{
public:
    enum class Verdict
    {
        steady,
        spinning, // far more frames than the wall clock allows, or the thread busy between its callbacks
        stalled   // no frames for longer than a loaded machine holds one back
    };

    /** Starts watching a device that plays `sampleRate` frames a second, from `now` (a millisecond counter). Not
        while the device's thread runs. */
    void restart (std::uint32_t now, double sampleRate);
    /** The device's thread, as a callback begins: `frames` more are played, and the thread's CPU clock reads
        `threadCpuNs`. Lock-free; allocates nothing. */
    void callbackBegins (int frames, std::int64_t threadCpuNs) noexcept;
    /** The device's thread, as a callback ends, its CPU clock reading `threadCpuNs`. */
    void callbackEnds (std::int64_t threadCpuNs) noexcept { lastEndCpuNs.store (threadCpuNs, std::memory_order_relaxed); }
    /** The verdict at `now` on what was reported so far. */
    Verdict check (std::uint32_t now);

    /** The calling thread's CPU clock in nanoseconds: a clock read, no more. */
    static std::int64_t threadCpuNow() noexcept;

    /** How long without a frame counts as stalled, the first frame after a start included. */
    static constexpr std::int32_t stallMs = 4000;
    /** The shortest span over which the pace is judged: one of the session's ticks. A spinning thread's retries
        grow its memory by tens of megabytes a second, so it is told at the first tick that sees it. */
    static constexpr std::int32_t windowMs = 250;
    /** How many times the wall clock's frames count as spinning. */
    static constexpr double spinFactor = 4.0;
    /** The share of a core the thread may take between its callbacks: its reads and writes, format conversions and
        waits cost a few per cent. */
    static constexpr double mostBusyBetweenCallbacks = 0.4;

private:
    std::atomic<std::int64_t> total { 0 };
    std::atomic<std::int64_t> betweenCallbacksNs { 0 }; // the thread's CPU time outside the callbacks
    std::atomic<std::int64_t> lastEndCpuNs { -1 };     // -1: no callback ended since the start
    double rate = 0.0;
    std::int64_t lastTotal = 0;        // at the last check
    std::uint32_t lastProgressMs = 0;  // when a check last saw new frames (or the start)
    std::int64_t windowTotal = 0;      // at the start of the current window
    std::int64_t windowBusyNs = 0;
    std::uint32_t windowStartMs = 0;
};
} // namespace services
