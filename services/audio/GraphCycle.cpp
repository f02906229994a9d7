#include "services/audio/GraphCycle.h"

#include <algorithm>
#include <numeric>

namespace services
{
void GraphCycle::restart() noexcept
{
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
} // namespace services
