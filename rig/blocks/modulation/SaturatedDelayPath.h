#pragma once

#include "rig/dsp/Biquad.h"
#include "rig/dsp/FastMath.h"
#include "rig/dsp/FracDelay.h"

#include <algorithm>
#include <cmath>

namespace rig
{
/**
    One channel of the vibe and the stereo chorus: a short ring read at a moving delay, the read softly
    saturated and darkened by two low-passes, as a bucket-brigade line would colour it.
*/
class SaturatedDelayPath
{
public:
    /** Sizes the ring for 50 ms at this rate and designs both low-passes at Q 0.6. */
    void prepare (double sampleRate, double firstCornerHz, double secondCornerHz)
    {
        ring.setSize (ringLength (0.05, sampleRate));
        firstLowPass.setCoefficients (cookbook::lowPass (sampleRate, firstCornerHz, 0.6));
        secondLowPass.setCoefficients (cookbook::lowPass (sampleRate, secondCornerHz, 0.6));
    }

    void reset() noexcept
    {
        ring.clear();
        firstLowPass.reset();
        secondLowPass.reset();
    }

    /**
        Reads the ring `delaySamples` back, then writes `x`, and returns the coloured read. Below 2 samples
        the interpolation would reach the slot about to be written, so shorter delays read as 2.
    */
    float process (float x, double delaySamples) noexcept
    {
        const float delayed = ring.read (std::max (2.0, delaySamples));
        ring.write (x);
        return secondLowPass.process (firstLowPass.process (1.25f * fastmath::tanh (0.8f * delayed)));
    }

private:
    FracDelay ring;
    Biquad firstLowPass, secondLowPass;
};
} // namespace rig
