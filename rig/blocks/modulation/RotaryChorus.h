#pragma once

#include "rig/blocks/modulation/ModulationParams.h"
#include "rig/blocks/reverb/SkyFdn.h"
#include "rig/dsp/FracDelay.h"
#include "rig/dsp/OnePole.h"
#include "rig/model/Block.h"

#include <array>

namespace rig
{
/**
    "mod_rotary": a rotating speaker. Above 800 Hz the signal goes through a fast horn, below it through a
    slower drum, each a short delay swept by a sine (the Doppler shift) with a matching swing in level; the
    right side hears both elements in opposite phase. An optional small room adds the cabinet's space.
*/
class RotaryChorus : public FxBlock
{
public:
    explicit RotaryChorus (const BlockType& blockType);

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info, bool stereo) override;

private:
    /** One side's crossover and its horn and drum delays. */
    struct Side
    {
        OnePole crossover;
        FracDelay hornRing, drumRing;

        void reset() noexcept;
        /** One sample through both rotating elements, each read `...Delay` back and scaled by its `...Gain`. */
        float process (float x, double hornDelay, float hornGain, double drumDelay, float drumGain) noexcept;
    };

    double sampleRate = 48000.0;
    double horn = 0.0, drum = 0.0;
    std::array<Side, 2> sides;
    SkyFdn roomCore;
    // Starts at silence, so a new block fades in; a later prepare keeps the level where it is.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> level;
};
} // namespace rig
