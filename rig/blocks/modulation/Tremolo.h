#pragma once

#include "rig/blocks/modulation/ModulationParams.h"
#include "rig/dsp/Lfo.h"
#include "rig/dsp/OnePole.h"
#include "rig/model/Block.h"

#include <array>
#include <cstdint>
#include <span>

namespace rig
{
/**
    The two tremolos: a volume swing from one generator per channel, the right one offset by "spread", under
    a smoothed output level that fades a new block in over 30 ms. The harmonic tremolo adds tempo divisions
    and a mode that splits the signal at 650 Hz and swings the two bands in opposite phase.
*/
class Tremolo : public FxBlock
{
public:
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info, bool stereo) override;

protected:
    /** Where a tremolo finds its controls (-1 where it has none) and what its choices mean. */
    struct Layout
    {
        int rate, depth, volume, shape, spread, division, mode;
        /** The generator's shape for each "shape" choice. */
        std::span<const int> shapes;
        std::uint32_t rightSeed;
        /** Whether `reset` rewinds both generators to phase 0. */
        bool rewindOnReset;
    };

    Tremolo (const BlockType& blockType, const Layout& layout);

private:
    /** The swing rate in hertz: "rate", or the tempo's "div" division where the tremolo has one. */
    double rateHz (const ProcessInfo& info) const;

    const Layout layout;
    double sampleRate = 48000.0;
    std::array<Lfo, 2> generators;
    std::array<OnePole, 2> crossovers;
    // Starts at silence, so a new block fades in; a later prepare keeps the level where it is.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> level;
};

/** "mod_basictrem": sine, soft square or smooth random at a free rate. */
class BasicTrem : public Tremolo
{
public:
    explicit BasicTrem (const BlockType& blockType);
};

/** "mod_monolith": five shapes, tempo divisions and the harmonic mode. */
class MonolithTrem : public Tremolo
{
public:
    explicit MonolithTrem (const BlockType& blockType);
};
} // namespace rig
