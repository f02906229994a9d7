#pragma once

#include "rig/model/Block.h"

namespace rig
{
/**
    "comp_opto": an optical-style studio compressor. The detector hears the block's own gain-reduced signal
    (feedback), so the curve is gentle; the release lengthens from 0.5 s towards 5 s as a memory charges
    during sustained compression and shortens again as it drains. Compress or limit mode, a soft make-up
    stage and a mix. In stereo one detector hears both channels and one gain acts on both.
*/
class OptoLa final : public FxBlock
{
public:
    explicit OptoLa (const BlockType& blockType);

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info, bool stereo) override;

    /** The level where compression starts, dBFS, for a "peak" setting 0..100. */
    static float thresholdDbfs (float peak) noexcept;
    /** The make-up gain in dB for a "gain" setting 0..100. */
    static float makeUpDb (float gainSetting) noexcept;

private:
    // The reduction applied now, dB (0 or positive).
    float reductionDb() const noexcept;
    // The slow release now, seconds (0.5 to 5).
    double releaseSeconds() const noexcept;

    double rate = 48000.0;
    float envelope = 0.0f;
    float fastReduction = 0.0f, slowReduction = 0.0f;
    float memory = 0.0f;
    float lastDetectorInput = 0.0f;
};
} // namespace rig
