#pragma once

#include "rig/model/Block.h"

namespace rig
{
/**
    "comp_fet": a fast studio compressor after the FET classics. Input and output gains, attack and release
    knobs numbered 1 to 7, four ratios and the all-buttons mode ("Todos"), a two-speed release that holds
    longer after sustained compression, a little saturation that grows with the reduction, and a dry mix.
    In stereo one detector hears both channels and one gain acts on both.
*/
class CaliFet final : public FxBlock
{
public:
    explicit CaliFet (const BlockType& blockType);

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info, bool stereo) override;

    /** The knobs' laws: gains in dB for the 0..10 knobs, times in ms for the 1..7 knobs. */
    static float inputGainDb (float knob) noexcept;
    static float outputGainDb (float knob) noexcept;
    static double attackMs (float knob) noexcept;
    static double fastReleaseMs (float knob) noexcept;
    static double slowReleaseMs (float knob) noexcept;

private:
    // The reduction applied now, dB (0 or negative).
    float reductionDb() const noexcept;

    double rate = 48000.0;
    float envelope = 0.0f;
    float fastReduction = 0.0f, slowReduction = 0.0f;
};
} // namespace rig
