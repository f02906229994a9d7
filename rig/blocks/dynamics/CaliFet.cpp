/*
 * Compresses by lowering the gain as the louder channel rises above a fixed threshold, so the
 * input knob sets how hard it works. Each sample goes through input gain, a level envelope, a knee
 * curve in dB and two reductions with different release times, whose blend sets one gain for both
 * channels. A tanh stage then adds grit, and the dry signal is mixed in before the output gain.
 * The envelope and both reductions carry over between buffers until reset().
 */
#include "rig/blocks/dynamics/CaliFet.h"

#include "rig/blocks/dynamics/CompressorMath.h"
#include "rig/blocks/dynamics/CompressorParams.h"
#include "rig/dsp/Gain.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace rig
{
namespace
{
    // Per "ratio" choice; the last is the all-buttons mode, 20:1 with its own knee and saturation.
    constexpr std::array<float, 5> ratios { 4.0f, 8.0f, 12.0f, 20.0f, 20.0f };
    constexpr int allButtons = 4;
    // The threshold sits at -18 dBFS after the input gain.
    constexpr float fetThresholdDb = -18.0f;
    // The shares add up to 1, so equal reductions blend to that same value.
    constexpr float fastShare = 0.6f, slowShare = 0.4f;
    constexpr float maxSaturation = 0.25f;
    constexpr float fetShaperDrive = 0.7f;

    // A knob position 1..7 as a fraction of its travel.
    double travel (float knob) { return (knob - 1.0) / 6.0; }
} // namespace

CaliFet::CaliFet (const BlockType& blockType) : FxBlock (blockType) {}

float CaliFet::inputGainDb (float knob) noexcept { return 4.0f * knob - 12.0f; }
float CaliFet::outputGainDb (float knob) noexcept { return 3.0f * knob - 6.0f; }
// Higher is faster: 0.8 ms at 1, about 0.126 ms at 4 and 0.02 ms at 7. The releases work alike,
// the fast one going from 1100 to 50 ms.
double CaliFet::attackMs (float knob) noexcept { return 0.8 * std::pow (0.02 / 0.8, travel (knob)); }
double CaliFet::fastReleaseMs (float knob) noexcept { return 1100.0 * std::pow (50.0 / 1100.0, travel (knob)); }
double CaliFet::slowReleaseMs (float knob) noexcept { return 4.0 * fastReleaseMs (knob); }

float CaliFet::reductionDb() const noexcept
{
    // Reductions are negative dB, so min picks the deeper one. With fast at -2 and slow at -8 the
    // result is -1.2 - 3.2 = -4.4 dB.
    return fastShare * fastReduction + slowShare * std::min (slowReduction, fastReduction);
}

void CaliFet::prepare (double sampleRate, int)
{
    rate = sampleRate;
    reset();
}

void CaliFet::reset()
{
    envelope = 0.0f;
    fastReduction = slowReduction = 0.0f;
}

void CaliFet::render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo&, bool stereo)
{
    const juce::ScopedNoDenormals noDenormals;

    // The clamp keeps the index inside the ratios table.
    const int choice = std::clamp ((int) std::lround (value (compParam::fet::ratio)), 0, allButtons);
    const bool all = choice == allButtons;
    // The share of the overshoot to remove: 0.75 at 4:1, 0.95 at 20:1.
    const float slope = 1.0f - 1.0f / ratios[(size_t) choice];
    const float kneeDb = all ? 2.0f : 6.0f;
    const float saturationFactor = all ? 0.02f : 0.008f;
    const float attackC = followerCoefficient (std::max (attackMs (value (compParam::fet::attack)), 0.001) / 1000.0, rate);
    const float releaseKnob = value (compParam::fet::release);
    const float fastC = followerCoefficient (fastReleaseMs (releaseKnob) / 1000.0, rate);
    const float slowC = followerCoefficient (slowReleaseMs (releaseKnob) / 1000.0, rate);
    const float inputGain = juce::Decibels::decibelsToGain (inputGainDb (value (compParam::fet::input)));
    const float outputGain = juce::Decibels::decibelsToGain (outputGainDb (value (compParam::fet::output)));
    const float dry = value (compParam::fet::dry) / 100.0f;

    auto* left = buffer.getWritePointer (0);
    auto* right = stereo ? buffer.getWritePointer (1) : nullptr;
    const int numChannels = stereo ? 2 : 1;
    float* channels[] = { left, right };

    for (int i = 0; i < numSamples; ++i)
    {
        const float xL = left[i] * inputGain;
        // In mono the right side mirrors the left, so the detector needs no case of its own.
        const float xR = stereo ? right[i] * inputGain : xL;
        const float detected = std::max (std::abs (xL), std::abs (xR));
        follow (envelope, detected, envelope < detected ? attackC : fastC);

        float g = softKneeReductionDb (envelopeDb (envelope) - fetThresholdDb, slope, kneeDb);
        // Scales the reduction by 1.0 to 1.5 depending on its depth: -2 dB becomes about -2.35
        // while -10 dB stays near -10.
        if (all)
            g *= 1.25f + 0.25f * std::sin (0.15f * g);

        // A deeper reduction is taken at once because the attack time is already in the envelope;
        // only the recovery is smoothed.
        if (g < fastReduction)
            fastReduction = g;
        else
            follow (fastReduction, g, fastC);
        if (g < slowReduction)
            slowReduction = g;
        else
            follow (slowReduction, g, slowC);

        const float gain = std::pow (10.0f, reductionDb() / 20.0f);
        // At -10 dB this is 0.08, or 0.2 with all buttons.
        const float saturation = std::clamp (-fastReduction * saturationFactor, 0.0f, maxSaturation);

        const float inputs[] = { xL, xR };
        for (int ch = 0; ch < numChannels; ++ch)
        {
            // Read before the write below, and without the input gain, which drives only the wet
            // path.
            const float raw = channels[ch][i];
            const float y = gain * inputs[ch];
            // Dividing by the drive keeps quiet signals at their level when saturation is 0, and
            // limits the wet part to about 1.43.
            const float wet = std::tanh (fetShaperDrive * (y + saturation * y * std::abs (y))) / fetShaperDrive;
            channels[ch][i] = (raw * dry + wet * (1.0f - dry)) * outputGain;
        }
    }
}
} // namespace rig
