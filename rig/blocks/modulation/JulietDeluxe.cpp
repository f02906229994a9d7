/*
 * Turns the controls into a modulation rate, a centre delay and a swing once per buffer, then runs
 * a delay path per channel sample by sample. The rate goes from baseRate through the ramp glide
 * and the random drift to the modulators, whose output moves each path's delay. The glide level,
 * the modulators and the path memory carry over between buffers, so prepare must run before render
 * and reset starts a fresh passage.
 */
#include "rig/blocks/modulation/JulietDeluxe.h"

#include "rig/dsp/LinearFade.h"

#include <algorithm>
#include <cmath>

namespace rig
{
namespace
{
    // Beats per modulation cycle for each "sync" choice; 0 is the free rate.
    constexpr std::array<double, 4> syncBeat { 0.0, 1.0, 2.0 / 3.0, 0.5 };

    constexpr std::uint32_t driftSeed = 0x3db841ecu;
    constexpr double glideSeconds = 1.5;

    struct Blend
    {
        float dry, wet;
    };

    // Dry alone at 0, equal parts at 50, the delayed path alone (pure vibrato) at 100.
    Blend blendFor (double dcvPercent)
    {
        const double x = dcvPercent / 100.0;
        // The halves meet at 0.7 dry and 0.7 wet. At 25 the result is 0.85 dry and 0.35 wet; at 75
        // it is 0.35 dry and 0.85 wet.
        if (x <= 0.5)
            return { (float) (1.0 - 0.6 * x), (float) (1.4 * x) };
        const double f = 2.0 * (x - 0.5);
        return { (float) (0.7 * (1.0 - f)), (float) (0.7 + 0.3 * f) };
    }

    int shapeFor (float wave)
    {
        switch (std::lround (wave))
        {
            case 0: return Lfo::sine;
            case 1: return Lfo::triangle;
            default: return Lfo::smoothRandom;
        }
    }
} // namespace

JulietDeluxe::JulietDeluxe (const BlockType& blockType) : FxBlock (blockType) {}

void JulietDeluxe::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    // The caps keep both corners under half the sample rate. At 16 kHz the second becomes 7840 Hz
    // while the first stays at 7500 Hz.
    for (auto& channel : paths)
        channel.prepare (sampleRate, std::min (0.49 * sampleRate, 7500.0), std::min (0.49 * sampleRate, 9375.0));
    driftGenerator.seedRandom (driftSeed);
    reset();
}

void JulietDeluxe::reset()
{
    for (auto& channel : paths)
        channel.reset();
    glideLevel = 0.0f;
    modulators[0].setPhase (0.0);
    modulators[1].setPhase (0.25);
}

double JulietDeluxe::baseRate (const ProcessInfo& info) const
{
    // The upper limit keeps the index inside syncBeat, and 0 or less returns the free rate, so the
    // table's 0.0 is never a divisor. At 120 bpm, choice 2 gives 2 / (2/3) = 3 Hz.
    const auto division = std::min (std::lround (value (modParam::juliet::sync)), 3L);
    if (division <= 0)
        return value (modParam::juliet::rate);
    return info.bpm / 60.0 / syncBeat[(size_t) division];
}

void JulietDeluxe::render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info, bool stereo)
{
    const juce::ScopedNoDenormals noDenormals;
    using namespace modParam::juliet;

    const double base = baseRate (info);
    const double secondRate = value (rate2);

    // Moved once per buffer, so a glide lasts 1.5 s whatever the buffer size.
    const float rampTarget = value (ramp) > 0.5f ? 1.0f : 0.0f;
    const auto rampStep = (float) (numSamples / (glideSeconds * sampleRate));
    moveFade (glideLevel, rampTarget, rampStep);
    // Interpolates in hertz: halfway from 0.8 to 5 Hz is 2.9 Hz.
    const double glide = base + glideLevel * (secondRate - base);

    const auto [dry, wet] = blendFor (value (dcv));
    // The centre runs from 1.5 to 18 ms; a lag of 30 gives 6.45 ms.
    const double centre = (1.5 + 16.5 * value (lag) / 100.0) * 0.001 * sampleRate;
    // The second limit keeps the delay positive when the centre is short: at 1.5 ms the swing
    // stops at 1.35 ms. At the other end, 18 + 6 = 24 ms still fits the path's 50 ms ring.
    const double swing = value (depth) / 100.0 * std::min (0.006 * sampleRate, 0.9 * centre);
    // A new random goal about every 14 s: a slow wander, never a wobble of its own.
    driftGenerator.setIncrement (0.07 / sampleRate);
    const double driftDepth = 0.45 * value (drift) / 100.0;
    const int shape = shapeFor (value (wave));

    const int numChannels = stereo ? 2 : 1;
    std::array<float*, 2> channels { buffer.getWritePointer (0), stereo ? buffer.getWritePointer (1) : nullptr };

    for (int n = 0; n < numSamples; ++n)
    {
        // Drawn once per sample and shared, so drift changes both channels' rates equally.
        const double wander = driftGenerator.next (Lfo::smoothRandom);
        const double increment = glide * (1.0 + driftDepth * wander) / sampleRate;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& modulator = modulators[(size_t) ch];
            modulator.setIncrement (increment);
            const double delay = centre + swing * modulator.next (shape);
            float& sample = channels[(size_t) ch][n];
            sample = dry * sample + wet * paths[(size_t) ch].process (sample, delay);
        }
    }
}
} // namespace rig
