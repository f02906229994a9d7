#pragma once

#include "rig/dsp/FracDelay.h"

#include <algorithm>
#include <cmath>

namespace rig
{
/** The reverbs' stereo pre-delay: two rings read at a common fractional delay. */
class PreDelay
{
public:
    /** Sizes both rings for `seconds` of delay at this rate. */
    void prepare (double sampleRate, double seconds)
    {
        const int length = ringLength (seconds, sampleRate);
        left.setSize (length);
        right.setSize (length);
    }

    void reset() noexcept
    {
        left.clear();
        right.clear();
    }

    /** Delays both samples in place; below one sample the signal passes and the rings are left as they are. */
    void process (float& l, float& r, double delaySamples) noexcept
    {
        if (delaySamples < 1.0)
            return;
        const double d = std::max (2.0, delaySamples);
        const float delayedL = left.read (d);
        const float delayedR = right.read (d);
        left.write (l);
        right.write (r);
        l = delayedL;
        r = delayedR;
    }

    /** `process` of `count` samples in place, all at the same delay: a run that reads before it writes goes
        side by side. */
    void process (float* l, float* r, int count, double delaySamples) noexcept
    {
        if (delaySamples < 1.0)
            return;
        constexpr int piece = 64;
        const double d = std::max (2.0, delaySamples);
        const int most = std::min (piece, FracDelay::runBefore (d));
        float delayedL[piece], delayedR[piece];
        for (int i = 0; i < count; i += most)
        {
            const int n = std::min (most, count - i);
            left.readRun ((double) left.getWriteIndex() - d, n, delayedL);
            right.readRun ((double) right.getWriteIndex() - d, n, delayedR);
            left.write (l + i, n);
            right.write (r + i, n);
            std::copy (delayedL, delayedL + n, l + i);
            std::copy (delayedR, delayedR + n, r + i);
        }
    }

private:
    FracDelay left, right;
};
} // namespace rig
