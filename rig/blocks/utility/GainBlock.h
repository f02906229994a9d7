#pragma once

#include "rig/dsp/SmoothedGain.h"
#include "rig/model/Block.h"

namespace rig
{
/** "util_gain": a gain in dB, ramped over 20 ms; a new block fades in from silence. */
class GainBlock final : public FxBlock
{
public:
    explicit GainBlock (const BlockType& blockType);

    void prepare (double sampleRate, int maxBlockSize) override;
    void render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info, bool stereo) override;

private:
    LinearSmoothedGain gain;
};
} // namespace rig
