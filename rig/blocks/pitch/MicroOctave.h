#pragma once

#include "rig/blocks/pitch/engine/BandShifter.h"
#include "rig/dsp/SmoothedGain.h"
#include "rig/model/Block.h"

#include <array>

namespace rig
{
/**
    "pitch_micro": a polyphonic octave below and above, one band shifter per channel, mixed with the dry
    signal. The three levels start at silence and ramp over 30 ms, so a new block fades in.
*/
class MicroOctave : public FxBlock
{
public:
    explicit MicroOctave (const BlockType& blockType) : FxBlock (blockType) {}

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info, bool stereo) override;

private:
    std::array<BandShifter, 2> shifters;
    LinearSmoothedGain dryLevel, subLevel, upLevel;
};
} // namespace rig
