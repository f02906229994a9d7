#pragma once

#include "rig/dsp/FastMath.h"

namespace rig
{
/**
    A triode stage's transfer, which the amplifiers and the valve preamp pedal share: tanh above zero; below,
    an exponential knee that levels off at -0.7, as a triode runs softly and sooner into cut-off.
*/
inline float triodeCurve (float v) noexcept
{
    return v >= 0.0f ? fastmath::tanh (v) : -0.7f * (1.0f - fastmath::exp (v / 0.7f));
}

namespace lanewise
{
    /**
        The same curve, to the bit, for a loop of it alone: both sides are worked out and one is picked, so
        the loop runs in vector lanes. Inside a loop of recursive filters the plain one is cheaper.
    */
    [[gnu::always_inline]] inline float triodeCurve (float v) noexcept
    {
        const float knee = -0.7f * (1.0f - fastmath::lanewise::exp (v / 0.7f));
        return fastmath::select (v >= 0.0f, fastmath::lanewise::tanh (v), knee);
    }
} // namespace lanewise
} // namespace rig
