/*
 * Follows the louder channel with an envelope that rises fast and falls slowly, turns it into an
 * open or closed decision, and glides one gain shared by both channels towards the result. The
 * state is copied out before the loop and written back after it, so the next chunk carries on
 * where this one ended.
 */
#include "rig/dsp/InputGate.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace rig
{
void runInputGate (const GateSettings& settings, GateState& state, double sampleRate,
                   float* left, float* right, int numSamples) noexcept
{
    if (! settings.on)
    {
        // Off means open: switching it on again starts open and closes through the release.
        state.gain = 1.0f;
        state.open = true;
        return;
    }

    const float opening = juce::Decibels::decibelsToGain (settings.thresholdDb);
    const float closing = juce::Decibels::decibelsToGain (settings.thresholdDb - 4.0f);
    const float closedGain = juce::Decibels::decibelsToGain (settings.rangeDb);
    // The share of the remaining distance kept per sample: 1 ms at 48 kHz gives exp(-1/48), about
    // 0.979.
    const auto coefficient = [sampleRate] (double seconds) { return (float) std::exp (-1.0 / (seconds * sampleRate)); };
    const float envelopeRise = coefficient (0.0003);
    const float envelopeFall = coefficient (0.04);
    const float gainOpen = coefficient (0.001);
    // The floor on the release keeps a setting of 0 from dividing by zero.
    const float gainClose = coefficient (std::max (settings.releaseMs, 0.01f) * 0.001);

    float envelope = state.envelope;
    float gain = state.gain;
    bool open = state.open;
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = std::max (std::abs (left[i]), std::abs (right[i]));
        envelope = x + (envelope - x) * (x > envelope ? envelopeRise : envelopeFall);
        // Between the two thresholds neither test passes and the last decision stands: at -60 dB,
        // an envelope at -62 dB changes nothing.
        if (open && envelope < closing)
            open = false;
        else if (! open && envelope > opening)
            open = true;
        const float target = open ? 1.0f : closedGain;
        gain = target + (gain - target) * (target > gain ? gainOpen : gainClose);
        left[i] *= gain;
        right[i] *= gain;
    }
    state.envelope = envelope;
    state.gain = gain;
    state.open = open;
}
} // namespace rig
