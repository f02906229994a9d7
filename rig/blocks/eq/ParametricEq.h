#pragma once

#include "rig/dsp/Biquad.h"
#include "rig/dsp/SmoothedGain.h"
#include "rig/model/Block.h"

#include <array>

namespace rig
{
/**
    "eq_param": five peaking bands between a 24 dB per octave low cut and high cut, then a smoothed output
    level. Each cut is two cascaded sections (Q 0.54 and 1.31, a fourth-order Butterworth) and switches itself
    off at the end of its travel, or, for the high cut, where the rate leaves it no room.
*/
class ParametricEq final : public FxBlock
{
public:
    /** Low cut 1 and 2, bands 1 to 5, high cut 1 and 2. */
    static constexpr int numSections = 9;
    /** The parameters the filters are designed from: the low cut, the five bands and the high cut. */
    static constexpr int numFilterParams = 17;

    explicit ParametricEq (const BlockType& blockType);

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info, bool stereo) override;

private:
    void redesign();

    double rate = 48000.0;
    std::array<float, numFilterParams> lastValues {};
    std::array<std::array<Biquad, numSections>, 2> chains;
    LinearSmoothedGain outputGain;
};
} // namespace rig
