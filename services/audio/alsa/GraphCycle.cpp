/*
 * Turns successive capture positions into steps held in a ring and works out the graph's cycle
 * from them. seen() fills the ring and tries a short test on the newest steps before the divisor
 * of a full ring; graphRate() reads the same ring when that divisor is no cycle a graph runs.
 */
#include "services/audio/alsa/GraphCycle.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace services
{
void GraphCycle::restart() noexcept
{
    // The old steps stay in the ring, but none is read until a new one has overwritten it.
    count = 0;
    haveLast = false;
}

bool GraphCycle::graphRuns (std::uint64_t frames) noexcept
{
    return frames >= 16 && frames <= 8192 && (frames & (frames - 1)) == 0;
}

int GraphCycle::seen (std::uint64_t position) noexcept
{
    const bool stepped = haveLast && position > last;
    if (stepped)
    {
        steps[(size_t) next] = position - last;
        next = (next + 1) % stepsKept;
        count = std::min (count + 1, stepsKept);
    }
    last = position;
    haveLast = true;
    if (stepped && count >= stepsForLonger)
    {
        // next is the slot to write, so back (1) is the newest step; with next 0 it reads slot 15.
        const auto back = [this] (int n) { return steps[(size_t) ((next + stepsKept - n) % stepsKept)]; };
        auto least = back (1);
        for (int n = 2; n <= stepsForLonger; ++n)
            least = std::min (least, back (n));
        bool whole = least > streamFrames && graphRuns (least);
        for (int n = 1; whole && n <= stepsForLonger; ++n)
            whole = back (n) % least == 0;
        if (whole)
        {
            // The steps of the cycle before would bring its divisor back: the window starts again from these.
            std::fill (steps.begin(), steps.begin() + stepsForLonger, least);
            // The fill took slots 0 to 3, so writing goes on at 4 and the divisor waits for twelve
            // more steps.
            next = count = stepsForLonger;
            return (int) least;
        }
    }
    if (count < stepsKept)
        return 0;
    const auto divisor = divisorOfSteps();
    return graphRuns (divisor) ? (int) divisor : 0;
}

std::uint64_t GraphCycle::divisorOfSteps() const noexcept
{
    std::uint64_t divisor = 0;
    for (const auto step : steps)
        divisor = std::gcd (divisor, step);
    return divisor;
}

double GraphCycle::graphRate (double streamRate) const noexcept
{
    if (count < stepsKept)
        return 0.0;
    if (graphRuns (divisorOfSteps()))
        return 0.0;
    // Steps of 235 at 44100 fit 256 frames at 48000 and 512 at 96000 alike (235.2); the nearer
    // rate, 48000, wins.
    const auto least = *std::min_element (steps.begin(), steps.end());
    double best = 0.0;
    for (const double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        for (std::uint64_t cycle = 16; cycle <= 8192; cycle *= 2)
            if (std::abs (streamRate * (double) cycle / rate - (double) least) <= 1.0
                && (best == 0.0 || std::abs (rate - streamRate) < std::abs (best - streamRate)))
                best = rate;
    return best;
}
} // namespace services
