#pragma once

#include "rig/dsp/FracDelay.h"

namespace rig
{
/**
    The shimmer's pitch shifter: two taps sweep through the last 50 ms of input at the speed that shifts the
    pitch by `ratio`, half a sweep apart, each faded in and out on a sine-squared window so that neither is
    heard as it jumps back.
*/
class PitchVoice
{
public:
    /** Sizes the ring for this rate, clears it and restarts the sweep. */
    void prepare (double sampleRate);
    /** Clears the ring and restarts the sweep; keeps the ratio. */
    void reset() noexcept;
    /** Frequency ratio of the output to the input. */
    void setRatio (double newRatio) noexcept { ratio = newRatio; }

    float process (float x) noexcept;

private:
    float tap (double position) const noexcept;

    FracDelay ring;
    double window = 2400.0;
    double phase = 0.0;
    double ratio = 1.0;
};

/** One side's shimmer: the first interval alone, or with the second, each at 0.6. */
class ShimmerPair
{
public:
    float process (float x, bool bothIntervals) noexcept
    {
        if (! bothIntervals)
            return first.process (x);
        return (first.process (x) + second.process (x)) * 0.6f;
    }

    void prepare (double sampleRate)
    {
        first.prepare (sampleRate);
        second.prepare (sampleRate);
    }

    void reset() noexcept
    {
        first.reset();
        second.reset();
    }

    /** The frequency ratio of interval `index` (0 the first, 1 the second) to the input. */
    void setRatio (int index, double ratio) noexcept { (index == 0 ? first : second).setRatio (ratio); }

private:
    PitchVoice first, second;
};
} // namespace rig
