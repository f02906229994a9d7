#pragma once

#include "rig/dsp/FastMath.h"
#include "rig/dsp/OnePole.h"

#include <algorithm>
#include <cmath>

// The small curves and laws the drives and boosts share.
namespace rig
{
namespace detail
{
    /** (1 + w)^-0.4 for w in 0..1: a Chebyshev fit, within 1.2e-8 of it and exactly 1 at 0. */
    inline float softClipGain (float w) noexcept
    {
        float p = 2.196521498e-03f;
        p = p * w - 1.447727345e-02f;
        p = p * w + 4.452313110e-02f;
        p = p * w - 8.737786859e-02f;
        p = p * w + 1.286155283e-01f;
        p = p * w - 1.608504355e-01f;
        p = p * w + 1.890825629e-01f;
        p = p * w - 2.238444984e-01f;
        p = p * w + 2.799903750e-01f;
        p = p * w - 3.999997675e-01f;
        return p * w + 1.0f;
    }
} // namespace detail

/**
    x / (1 + r^2.5)^0.4 with r = |x|/k: linear for small x, leaning on +-k for large x, softer than tanh near
    the knee. Above the knee the same curve is sign(x) k / (1 + r^-2.5)^0.4, so the power is only ever taken
    of 1 + w with w in 0..1, where a short polynomial holds it; with no library call and no branch, a loop of
    it runs in vector lanes. Within a few units in the last place of the library's pow (the tests state it).
*/
inline float powerSoftClip (float x, float ceiling) noexcept
{
    // With s = r below the knee and 1 / sqrt(r) above it, w is s^3 / sqrt(r), times s above the knee: the two
    // sides differ only in values picked, not in work done.
    const float magnitude = std::abs (x);
    const float r = magnitude / ceiling;
    const float rootInverse = fastmath::inverseSqrt (r);
    const bool aboveKnee = r > 1.0f;
    const float s = fastmath::select (aboveKnee, rootInverse, r);
    const float w = s * s * s * rootInverse * fastmath::select (aboveKnee, s, 1.0f);
    return std::copysign (fastmath::select (aboveKnee, ceiling, magnitude), x) * detail::softClipGain (w);
}

/** The soft clip with its own ceiling for each half, as an asymmetric diode pair would have. */
inline float powerSoftClip (float x, float positiveCeiling, float negativeCeiling) noexcept
{
    return powerSoftClip (x, fastmath::select (x >= 0.0f, positiveCeiling, negativeCeiling));
}

/** A 0..10 tone knob as a tilt in -1..1, flat at 5. */
inline float knobTone (float knob) noexcept
{
    return knob / 5.0f - 1.0f;
}

/** A 0..10 volume knob as a gain: unity at 5, squared so it feels even by ear, 4 at 10 and beyond. */
inline float levelLaw (float knob) noexcept
{
    const float v = knob < 0.0f ? 0.0f : std::min (knob, 10.0f);
    return (v / 5.0f) * (v / 5.0f);
}

/**
    A tilt tone around a one-pole split: turned up it thins the lows a little and lifts the highs a lot,
    turned down it only takes highs away, as a treble-cut pot does. The split's state is the caller's, one
    per channel.
*/
class TiltTone
{
public:
    /** `t` from -1 (treble cut) to 1 (thin lows, lifted highs); 0 passes the signal unchanged. */
    void setTilt (float t) noexcept
    {
        lowGain = t >= 0.0f ? 1.0f - 0.6f * t : 1.0f;
        highGain = t >= 0.0f ? 1.0f + 1.4f * t : 1.0f + 0.95f * t;
    }

    float process (OnePole& split, float u) const noexcept
    {
        const float low = split.lowPass (u);
        return low * lowGain + (u - low) * highGain;
    }

private:
    float lowGain = 1.0f, highGain = 1.0f;
};
} // namespace rig
