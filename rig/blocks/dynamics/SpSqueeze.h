#pragma once

#include "rig/dsp/Biquad.h"
#include "rig/model/Block.h"

#include <array>

namespace rig
{
/**
    "comp_sp": a pedal compressor. Three fixed threshold and ratio settings with an 8 dB soft knee, a fast
    or slow attack, a make-up stage that saturates softly, an 11 kHz low-pass on the compressed path and a
    blend with the dry signal. In stereo one detector hears both channels and one gain acts on both.
*/
class SpSqueeze final : public FxBlock
{
public:
    explicit SpSqueeze (const BlockType& blockType);

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info, bool stereo) override;

    /** The make-up drive of the "comp" setting 0 (Lo), 1 (Mid) or 2 (Hi), in dB. */
    static float makeUpDb (int setting) noexcept;

private:
    double rate = 48000.0;
    float envelope = 0.0f;
    float gain = 1.0f;
    std::array<Biquad, 2> lowPass;
};
} // namespace rig
