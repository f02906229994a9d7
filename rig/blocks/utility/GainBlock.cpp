/*
 * Turns the dB parameter into a linear gain target once per buffer and leaves the smoother to ramp
 * the samples towards it, so a change makes no step.
 */
#include "rig/blocks/utility/GainBlock.h"

#include "rig/blocks/utility/UtilityParams.h"
#include "rig/dsp/Gain.h"

#include <cmath>

namespace rig
{
GainBlock::GainBlock (const BlockType& blockType) : FxBlock (blockType) {}

void GainBlock::prepare (double sampleRate, int)
{
    // At 48 kHz the ramp takes 960 samples.
    gain.reset ((int) std::floor (0.02 * sampleRate));
}

void GainBlock::render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo&, bool stereo)
{
    const juce::ScopedNoDenormals noDenormals;
    gain.setTargetValue (juce::Decibels::decibelsToGain (value (utilityParam::gain::gain)));
    applySmoothedGain (gain, buffer, numSamples, stereo ? 2 : 1);
}
} // namespace rig
