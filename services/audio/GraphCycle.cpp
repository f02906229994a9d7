/*
 * Infers a graph's cycle from the steps between successive stream positions. seen() keeps the
 * latest steps in a ring and, once it is full, takes their greatest common divisor as the cycle.
 * graphRate() reads the same ring, and looks for a rate only when that divisor cannot be a cycle.
 */
#include "services/audio/GraphCycle.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace services
{
void GraphCycle::restart() noexcept
{
    // Old steps may stay: with the count at zero, they are overwritten before they are read.
    count = 0;
    haveLast = false;
}

bool GraphCycle::graphRuns (std::uint64_t frames) noexcept
{
    return frames >= 16 && frames <= 8192 && (frames & (frames - 1)) == 0;
}

int GraphCycle::seen (std::uint64_t position) noexcept
{
    // A position that repeats or goes back adds no step and only becomes the new reference.
    const bool stepped = haveLast && position > last;
    if (stepped)
    {
        steps[(size_t) next] = position - last;
        next = (next + 1) % stepsKept;
        count = std::min (count + 1, stepsKept);
    }
    last = position;
    haveLast = true;
    if (stepped && count >= sameStepsForLonger)
    {
        const auto newest = steps[(size_t) ((next + stepsKept - 1) % stepsKept)];
        bool same = newest > streamFrames && graphRuns (newest);
        for (int back = 2; same && back <= sameStepsForLonger; ++back)
            same = steps[(size_t) ((next + stepsKept - back) % stepsKept)] == newest;
        if (same)
        {
            // The steps of the cycle before would bring its divisor back: the window starts again from these.
            std::fill (steps.begin(), steps.begin() + sameStepsForLonger, newest);
            next = count = sameStepsForLonger;
            return (int) newest;
        }
    }
    if (count < stepsKept)
        return 0;
    std::uint64_t divisor = 0;
    for (const auto step : steps)
        divisor = std::gcd (divisor, step);
    return graphRuns (divisor) ? (int) divisor : 0;
}

double GraphCycle::graphRate (double streamRate) const noexcept
{
    if (count < stepsKept)
        return 0.0;
    const auto least = *std::min_element (steps.begin(), steps.end());
    std::uint64_t divisor = 0;
    for (const auto step : steps)
        divisor = std::gcd (divisor, step);
    if (graphRuns (divisor))
        return 0.0;
    double best = 0.0;
    // At a 48000 stream rate, 1024 frames at 44100 last about 1114.6 stream frames, so a least
    // step of 1114 fits. So does 2048 at 88200, but 44100 is nearer the stream's rate and wins.
    for (const double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        for (std::uint64_t cycle = 16; cycle <= 8192; cycle *= 2)
            if (std::abs (streamRate * (double) cycle / rate - (double) least) <= 1.0
                && (best == 0.0 || std::abs (rate - streamRate) < std::abs (best - streamRate)))
                best = rate;
    return best;
}
} // namespace services
