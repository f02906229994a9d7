/*
 * Adds a clipped copy of the upper band to the input, then shapes the sum with a tone split and a
 * smoothing pole. The filters get their coefficients in setup() and the gains come from
 * setControls(), so process() needs both to have run for the current rate and knobs.
 */
#include "rig/blocks/drive/MoonVoice.h"

#include "rig/dsp/FastMath.h"

#include <cmath>

namespace rig
{
void MoonVoice::setup (double oversampledRate, double clipSplitHz)
{
    for (auto& c : channels)
    {
        c.clipSplit.setCutoff (clipSplitHz, oversampledRate);
        c.toneSplit.setCutoff (1000.0, oversampledRate);
        c.smoothing.setCutoff (7500.0, oversampledRate);
    }
}

void MoonVoice::clear() noexcept
{
    for (auto& c : channels)
        for (auto* pole : { &c.clipSplit, &c.toneSplit, &c.smoothing })
            pole->reset();
}

void MoonVoice::setControls (float driveKnob, float driveScale, float ceiling, float toneKnob, float level) noexcept
{
    const float g = driveKnob / 10.0f;
    // Runs from 12 at knob 0 to 118 at 10, before scaling. The knob must not be negative, because
    // of the square root.
    driveGain = (106.0f * g * std::sqrt (g) + 12.0f) * driveScale;
    clipCeiling = ceiling;
    // Dividing here lets the multiplication by the ceiling in process() cancel for small signals,
    // which therefore see a gain of driveGain whatever the ceiling.
    driveOverCeiling = driveGain / ceiling;
    const float tone = 0.95f * toneKnob / 10.0f + 0.05f;
    toneGain = 1.25f * tone + 0.15f;
    outputLevel = level;
}

void MoonVoice::process (int channel, float* samples, int numSamples, float dry, float wet) noexcept
{
    // A copy keeps the filter states in registers through the loop; written back after it.
    auto c = channels[(size_t) channel];
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        const float s = x + clipCeiling * fastmath::tanh ((x - c.clipSplit.lowPass (x)) * driveOverCeiling);
        const float l = c.toneSplit.lowPass (s);
        // The dry part uses x as it came in, untouched by any filter or by outputLevel.
        samples[i] = x * dry + wet * (c.smoothing.lowPass (l + toneGain * (s - l)) * outputLevel);
    }
    channels[(size_t) channel] = c;
}
} // namespace rig
