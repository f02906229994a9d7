/*
 * Runs both tremolos through one render, with a Layout telling it where the controls are and what
 * the choices mean. The generators give each channel a position in its wave, which becomes either
 * one gain or two opposing gains for the low and high bands. A derived constructor supplies the
 * layout, prepare sets the rate-dependent parts, and render refreshes rate, shape and spread once
 * per buffer.
 */
#include "rig/blocks/modulation/Tremolo.h"

#include "rig/dsp/Gain.h"

#include <algorithm>
#include <cmath>

namespace rig
{
namespace
{
    // "Seno", "Quadrada", "Aleatoria".
    constexpr std::array<int, 3> basicShapes { Lfo::sine, Lfo::softSquare, Lfo::smoothRandom };
    // "Seno", "Quadrada", "Rampa", "Lumps", "Aleatoria".
    constexpr std::array<int, 5> monolithShapes { Lfo::sine, Lfo::softSquare, Lfo::rampDown, Lfo::lumps, Lfo::smoothRandom };
    // Beats per cycle for each "div" choice; 0 is the free rate.
    constexpr std::array<double, 5> divisionBeats { 0.0, 1.0, 2.0 / 3.0, 0.5, 0.25 };

    constexpr double harmonicCrossoverHz = 650.0;
} // namespace

Tremolo::Tremolo (const BlockType& blockType, const Layout& tremoloLayout)
    : FxBlock (blockType),
      layout (tremoloLayout)
{
}

// With -1 for division, rateHz goes straight to the free rate; with -1 for mode, render never
// takes the harmonic branch. The shapes span does not own its data, so it has to point at an array
// that outlives the block, as the namespace-level tables do.
BasicTrem::BasicTrem (const BlockType& blockType)
    : Tremolo (blockType, { .rate = modParam::basicTrem::rate,
                            .depth = modParam::basicTrem::depth,
                            .volume = modParam::basicTrem::volume,
                            .shape = modParam::basicTrem::shape,
                            .spread = modParam::basicTrem::spread,
                            .division = -1,
                            .mode = -1,
                            .shapes = basicShapes,
                            .rightSeed = 0x538453d8u,
                            .rewindOnReset = true })
{
}

// Without the rewind, reset clears the crossovers but lets the swing carry on from its current
// phase.
MonolithTrem::MonolithTrem (const BlockType& blockType)
    : Tremolo (blockType, { .rate = modParam::monolith::rate,
                            .depth = modParam::monolith::depth,
                            .volume = modParam::monolith::volume,
                            .shape = modParam::monolith::shape,
                            .spread = modParam::monolith::spread,
                            .division = modParam::monolith::div,
                            .mode = modParam::monolith::mode,
                            .shapes = monolithShapes,
                            .rightSeed = 0xcc623a9cu,
                            .rewindOnReset = false })
{
}

void Tremolo::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    for (auto& crossover : crossovers)
        crossover.setCutoff (harmonicCrossoverHz, sampleRate);
    level.reset (sampleRate, 0.03);
    // Its own seed, so the random shape draws a different walk on each side.
    generators[1].seedRandom (layout.rightSeed);
    reset();
}

void Tremolo::reset()
{
    for (auto& crossover : crossovers)
        crossover.reset();
    if (layout.rewindOnReset)
        for (auto& g : generators)
            g.setPhase (0.0);
}

double Tremolo::rateHz (const ProcessInfo& info) const
{
    // The upper limit keeps the index inside divisionBeats, and choice 0 falls through to the free
    // rate instead of dividing by 0. At 120 bpm, "Tercina" gives 3 Hz and "1/16" gives 8 Hz.
    if (layout.division >= 0)
        if (const auto division = std::min (std::lround (value (layout.division)), 4L); division >= 1)
            return info.bpm / 60.0 / divisionBeats[(size_t) division];
    return value (layout.rate);
}

void Tremolo::render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info, bool stereo)
{
    const juce::ScopedNoDenormals noDenormals;

    const auto lastShape = (long) layout.shapes.size() - 1;
    // Clamped to the layout's own table, so an out-of-range choice takes the nearest shape: 2 is
    // the last index for the basic tremolo and 4 for the other.
    const int shape = layout.shapes[(size_t) std::clamp (std::lround (value (layout.shape)), 0L, lastShape)];
    const float depth = value (layout.depth) / 100.0f;
    const bool harmonic = layout.mode >= 0 && std::lround (value (layout.mode)) == 1;

    level.setTargetValue (volumeKnobGain (value (layout.volume)));
    const double increment = rateHz (info) / sampleRate;
    for (auto& g : generators)
        g.setIncrement (increment);
    if (stereo)
    {
        // The right phase is set from the left at each stereo buffer, so spread changes apply at
        // once and the sides cannot drift apart. Full spread is half a cycle: a left phase of 0.8
        // gives 1.3, which wraps to 0.3.
        const double offset = generators[0].phase() + value (layout.spread) / 100.0 * 0.5;
        generators[1].setPhase (offset - std::floor (offset));
    }

    const int numChannels = stereo ? 2 : 1;
    std::array<float*, 2> channels { buffer.getWritePointer (0), stereo ? buffer.getWritePointer (1) : nullptr };

    for (int n = 0; n < numSamples; ++n)
    {
        // Drawn once per sample, outside the channel loop; drawing it per channel would run the
        // fade twice as fast in stereo and give the sides different gains.
        const float gain = level.getNextValue();
        for (int ch = 0; ch < numChannels; ++ch)
        {
            // 0 at the top of the wave, 1 at the bottom.
            const float trough = 0.5f - 0.5f * generators[(size_t) ch].next (shape);
            float& x = channels[(size_t) ch][n];
            if (harmonic)
            {
                // The bass is loudest at the top of the wave, the treble at the bottom.
                const float low = crossovers[(size_t) ch].lowPass (x);
                const float high = x - low;
                // At depth 0.6 the top of the wave gives bass 1 and treble 0.4, the middle gives
                // 0.7 for both, and the bottom reverses the first pair.
                x = ((1.0f - depth * trough) * low + (1.0f - depth * (1.0f - trough)) * high) * gain;
            }
            else
            {
                x *= (1.0f - depth * trough) * gain;
            }
        }
    }
}
} // namespace rig
