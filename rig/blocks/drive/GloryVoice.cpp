#include "rig/blocks/drive/GloryVoice.h"

namespace rig
{
void GloryVoice::setup (double oversampledRate)
{
    rate = oversampledRate;
    for (auto& c : channels)
    {
        c.presenceSplit.setCutoff (720.0, rate);
        c.clipSmoothing.setCutoff (3800.0, rate);
        c.inputHighPass.setCutoff (45.0, rate);
        c.toneSplit.setCutoff (1100.0, rate);
    }
    highCutHz = 0.0f;
    selectHighCut (6000.0f);
}

void GloryVoice::clear() noexcept
{
    for (auto& c : channels)
        for (auto* pole : { &c.presenceSplit, &c.clipSmoothing, &c.highCut1, &c.highCut2, &c.inputHighPass, &c.toneSplit })
            pole->reset();
}

void GloryVoice::setControls (float volumeKnob, float driveKnob, float toneKnob, bool highGain) noexcept
{
    const float d = driveKnob / 10.0f;
    driveGain = (38.0f * d * d + 1.5f) * (highGain ? 2.8f : 1.0f);
    tilt.setTilt (knobTone (toneKnob));
    // More drive means a denser, louder clip; the level comes down with it so the knob mostly changes grit.
    outputLevel = levelLaw (volumeKnob) * 0.68f / std::sqrt (0.03f * driveGain + 1.0f);
}

void GloryVoice::selectHighCut (float hz) noexcept
{
    if (hz == highCutHz)
        return;
    highCutHz = hz;
    for (auto& c : channels)
    {
        c.highCut1.setCutoff (hz, rate);
        c.highCut2.setCutoff (1.4 * hz, rate);
    }
}

void GloryVoice::process (int channel, float* samples, int numSamples) noexcept
{
    // Three passes: the filters before the clip, the clip on its own, the filters after it. The clip has no
    // state, so alone in its loop it runs in vector lanes, and the filters' recurrences are not held up by it.
    // A copy keeps those states in registers; written back after the passes.
    auto c = channels[(size_t) channel];
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = c.inputHighPass.highPass (samples[i]);
        samples[i] = (x + 1.6f * (x - c.presenceSplit.lowPass (x))) * driveGain;
    }
    for (int i = 0; i < numSamples; ++i)
        samples[i] = powerSoftClip (samples[i], 0.55f);
    for (int i = 0; i < numSamples; ++i)
    {
        const float u = 1.4f * c.clipSmoothing.lowPass (samples[i]);
        const float y = tilt.process (c.toneSplit, u);
        samples[i] = c.highCut2.lowPass (c.highCut1.lowPass (y)) * outputLevel;
    }
    channels[(size_t) channel] = c;
}
} // namespace rig
