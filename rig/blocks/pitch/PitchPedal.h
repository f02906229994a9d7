#pragma once

#include "rig/blocks/pitch/engine/DualEngine.h"
#include "rig/dsp/SmoothedGain.h"
#include "rig/model/Block.h"

#include <array>

namespace rig
{
/**
    "pitch_whammy": a pitch shifter swept by the pedal position, usually an expression pedal. Its 21 modes
    are sweeps from unison at the heel to an interval at the toe, harmonies that add a voice swept between two
    intervals, and two fixed detunes whose level follows the pedal. The pitch glides in semitones over 12 ms.
*/
class PitchPedal : public FxBlock
{
public:
    explicit PitchPedal (const BlockType& blockType) : FxBlock (blockType) {}

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info, bool stereo) override;


    /** The ratio a pitch in semitones plays at (the engine's own). */
    static double ratioOf (double semitones) noexcept;

private:
    std::array<DualEngine, 2> engines;
    // Starts at unison, so a new block glides to its mode's pitch; a reset keeps the pitch where it is.
    LinearSmoothedGain pitch;
};
} // namespace rig
