#pragma once

#include "rig/dsp/OnePole.h"

#include <algorithm>
#include <cmath>

// The small curves and laws the drives and boosts share.
namespace rig
{
/** x / (1 + (|x|/k)^2.5)^0.4: linear for small x, leaning on +-k for large x, softer than tanh near the knee. */
inline float powerSoftClip (float x, float ceiling) noexcept
{
    const float r = std::abs (x) / ceiling;
    return x / std::pow (1.0f + r * r * std::sqrt (r), 0.4f);
}

/** The soft clip with its own ceiling for each half, as an asymmetric diode pair would have. */
inline float powerSoftClip (float x, float positiveCeiling, float negativeCeiling) noexcept
{
    return powerSoftClip (x, x >= 0.0f ? positiveCeiling : negativeCeiling);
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
struct TiltTone
{
    float lowGain = 1.0f, highGain = 1.0f;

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
};
} // namespace rig
