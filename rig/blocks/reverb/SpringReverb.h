#pragma once

#include "rig/blocks/reverb/ReverbParams.h"
#include "rig/dsp/Biquad.h"
#include "rig/dsp/DryWetMix.h"
#include "rig/dsp/FracDelay.h"
#include "rig/dsp/PreDelay.h"
#include "rig/model/Block.h"

#include <array>

namespace rig
{
/**
    "rev_spring": an amplifier's spring tank. A driven transducer feeds one to three springs, each a
    saturating feedback loop whose chain of dispersion all-passes gives the falling chirp of a real
    spring; a high-pass and a tone shelf shape the output.
*/
class SpringReverb : public FxBlock
{
public:
    static constexpr int maxSprings = 3;
    static constexpr int dispersionSections = 14;

    explicit SpringReverb (const BlockType& blockType);

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info, bool stereo) override;

private:
    struct Spring
    {
        FracDelay ring;
        // Per all-pass section: the last two inputs and outputs.
        std::array<std::array<float, 4>, dispersionSections> dispersion {};
        Biquad loopLowPass, inputHighPass, inputLowPass;
        float loopFeedback = 0.0f;
    };

    void updateTone (float tone, float lowEnd);

    double rate = 48000.0;
    double modulationPhase = 0.0;
    std::array<Spring, maxSprings> springs;
    Biquad highPassL, highPassR, shelfL, shelfR;
    PreDelay preDelay;
    bool toneKnown = false;
    float lastTone = 0.0f, lastLowEnd = 0.0f;
    DryWetMix mix;
};
} // namespace rig
