#pragma once

#include "rig/blocks/modulation/ModulationParams.h"
#include "rig/blocks/modulation/SaturatedDelayPath.h"
#include "rig/dsp/Lfo.h"
#include "rig/model/Block.h"

#include <array>

namespace rig
{
/**
    "mod_juliet": vibrato and chorus from one modulated delay per channel, the delayed copy saturated and
    darkened, blended with the dry signal by one dry-chorus-vibrato control. The rate follows "rate" or a
    tempo division, glides to "rate2" over 1.5 s when the ramp is thrown, and can wander at random. The
    right channel's modulator runs a quarter cycle ahead of the left.
*/
class JulietDeluxe : public FxBlock
{
public:
    explicit JulietDeluxe (const BlockType& blockType);

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info, bool stereo) override;

private:
    /** The rate in hertz before the ramp and the drift: "rate", or the tempo's "sync" division. */
    double baseRate (const ProcessInfo& info) const;

    double sampleRate = 48000.0;
    std::array<SaturatedDelayPath, 2> paths;
    std::array<Lfo, 2> modulators;
    Lfo driftGenerator;
    float glideLevel = 0.0f;
};
} // namespace rig
