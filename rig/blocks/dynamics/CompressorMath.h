#pragma once

#include "rig/dsp/Gain.h"
#include "rig/dsp/OnePole.h"

#include <cmath>

// The followers, level detection and gain curve the compressors share.
namespace rig
{
/** The coefficient of a one-pole follower with time constant `seconds` at this rate. */
inline float followerCoefficient (double seconds, double sampleRate)
{
    return (float) std::exp (-1.0 / (seconds * sampleRate));
}

/** An envelope in dBFS, floored at -180 dB so silence stays finite. */
inline float envelopeDb (float envelope) noexcept
{
    return juce::Decibels::gainToDecibels (envelope, -180.0f);
}

/**
    Gain reduction in dB (0 or negative) for a level `overDb` above the threshold, with a soft knee `kneeDb`
    wide centred on it: none below the knee, `slope` dB per dB above it, a parabola joining the two inside.
*/
inline float softKneeReductionDb (float overDb, float slope, float kneeDb) noexcept
{
    const float half = kneeDb * 0.5f;
    if (std::abs (overDb) < half)
        return -slope * (overDb + half) * (overDb + half) / (2.0f * kneeDb);
    return overDb >= half ? -slope * overDb : 0.0f;
}
} // namespace rig
