#pragma once

#include "rig/dsp/SmoothedGain.h"
#include "rig/model/Block.h"

namespace rig
{
/**
    "util_volume": a volume control with a logarithmic or linear taper, a constant-power pan and, in stereo,
    a width control on the side signal. On an expression pedal it is a volume pedal. Every gain ramps over
    20 ms; a new block fades in from silence.
*/
class VolumeBlock final : public FxBlock
{
public:
    explicit VolumeBlock (const BlockType& blockType);

    void prepare (double sampleRate, int maxBlockSize) override;
    void render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info, bool stereo) override;

    /** The gain of a "volume" position 0..1 on the logarithmic taper. */
    static float logTaper (float position) noexcept;

private:
    LinearSmoothedGain leftGain, rightGain, width;
};
} // namespace rig
