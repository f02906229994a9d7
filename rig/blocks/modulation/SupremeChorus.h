#pragma once

#include "rig/blocks/modulation/ModulationParams.h"
#include "rig/blocks/modulation/SaturatedDelayPath.h"
#include "rig/dsp/Lfo.h"
#include "rig/model/Block.h"

#include <array>

namespace rig
{
/**
    "mod_supreme": a stereo chorus. One triangle sweeps both channels' delays in opposite directions around
    two centres that "time" moves apart; the delayed copies are saturated and darkened like the vibe's,
    cross-mixed by "dimension", and blended with the dry signal unless "vibrato" keeps the wet alone.
*/
class SupremeChorus : public FxBlock
{
public:
    explicit SupremeChorus (const BlockType& blockType);

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info, bool stereo) override;

private:
    double sampleRate = 48000.0;
    std::array<SaturatedDelayPath, 2> paths;
    Lfo sweep;
};
} // namespace rig
