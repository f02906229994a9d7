/*
 * Judges a device's pace from two running counts, frames played and CPU time spent between
 * callbacks, which the device's thread only adds to. The checking side never resets them: it keeps
 * snapshots and works on the differences. A stall is looked for at every check, spinning only once
 * a window has filled.
 */
#include "services/audio/alsa/DevicePace.h"

#include "platform/MonotonicClock.h"

#include <ctime>

namespace services
{
void DevicePace::restart (std::uint32_t now, double sampleRate)
{
    rate = sampleRate;
    // Without an earlier end to measure from, the first callback adds no busy time, so a previous
    // run's clock reading never counts.
    lastEndCpuNs.store (-1, std::memory_order_relaxed);
    lastTotal = windowTotal = total.load (std::memory_order_relaxed);
    windowBusyNs = betweenCallbacksNs.load (std::memory_order_relaxed);
    lastProgressMs = windowStartMs = now;
}

void DevicePace::callbackBegins (int frames, std::int64_t threadCpuNs) noexcept
{
    total.fetch_add (frames, std::memory_order_relaxed);
    if (const auto lastEnd = lastEndCpuNs.load (std::memory_order_relaxed); lastEnd >= 0 && threadCpuNs > lastEnd)
        betweenCallbacksNs.fetch_add (threadCpuNs - lastEnd, std::memory_order_relaxed);
}

std::int64_t DevicePace::threadCpuNow() noexcept
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (std::int64_t) now.tv_sec * 1000000000 + now.tv_nsec;
}

DevicePace::Verdict DevicePace::check (std::uint32_t now)
{
    const auto frames = total.load (std::memory_order_relaxed);
    if (frames != lastTotal)
    {
        lastTotal = frames;
        lastProgressMs = now;
    }
    else if (platform::elapsedSince (lastProgressMs, now) >= stallMs)
    {
        // The window stays open here, so the verdict repeats at each check until a frame arrives.
        return Verdict::stalled;
    }

    const auto span = platform::elapsedSince (windowStartMs, now);
    if (span < windowMs)
        return Verdict::steady;
    const auto busy = betweenCallbacksNs.load (std::memory_order_relaxed);
    // Half a second's worth of slack: a start, or a device catching up after a held-back thread, plays its
    // buffers back to back.
    const double allowed = rate * (spinFactor * span / 1000.0 + 0.5);
    // At 48000 Hz over 250 ms, 72000 frames are allowed where real time gives 12000.
    const bool tooManyFrames = (double) (frames - windowTotal) > allowed;
    // Over 250 ms the limit is 100 ms of CPU time.
    const bool busyBetween = (double) (busy - windowBusyNs) > mostBusyBetweenCallbacks * span * 1.0e6;
    windowTotal = frames;
    windowBusyNs = busy;
    windowStartMs = now;
    return tooManyFrames || busyBetween ? Verdict::spinning : Verdict::steady;
}
} // namespace services
