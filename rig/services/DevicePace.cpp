#include "rig/services/DevicePace.h"

#include "rig/services/MillisecondCounter.h"

namespace services
{
void DevicePace::restart (std::uint32_t now, double sampleRate)
{
    rate = sampleRate;
    lastTotal = windowTotal = total.load (std::memory_order_relaxed);
    lastProgressMs = windowStartMs = now;
}

DevicePace::Verdict DevicePace::check (std::uint32_t now)
{
    const auto frames = total.load (std::memory_order_relaxed);
    if (frames != lastTotal)
    {
        lastTotal = frames;
        lastProgressMs = now;
    }
    else if (elapsedSince (lastProgressMs, now) >= stallMs)
    {
        return Verdict::stalled;
    }

    const auto span = elapsedSince (windowStartMs, now);
    if (span < windowMs)
        return Verdict::steady;
    // Half a second's worth of slack: a start, or a device catching up after a held-back thread, plays its
    // buffers back to back.
    const double allowed = rate * (spinFactor * span / 1000.0 + 0.5);
    const bool spinning = (double) (frames - windowTotal) > allowed;
    windowTotal = frames;
    windowStartMs = now;
    return spinning ? Verdict::spinning : Verdict::steady;
}
} // namespace services
