/*
 * Compresses from the input level: the louder channel feeds an envelope, the soft-knee curve turns
 * it into a target gain, and one gain drops to that target at once or recovers slowly. The reduced
 * signal then passes make-up, saturation and a low-pass before it is blended with the dry input.
 * Envelope, gain and filter state carry over between buffers until reset.
 */
#include "rig/blocks/dynamics/SpSqueeze.h"

#include "rig/blocks/dynamics/CompressorParams.h"
#include "rig/blocks/dynamics/CompressorMath.h"
#include "rig/dsp/FastMath.h"
#include "rig/dsp/Gain.h"

#include <algorithm>
#include <cmath>

namespace rig
{
namespace
{
    // Per "comp" setting Lo, Mid, Hi: threshold (dBFS) and ratio.
    constexpr std::array<float, 3> squeezeThresholdDb { -20.0f, -27.0f, -34.0f };
    constexpr std::array<float, 3> ratio { 3.0f, 6.0f, 14.0f };
    constexpr double fastAttackSeconds = 0.004, slowAttackSeconds = 0.022, squeezeReleaseSeconds = 0.26;
    constexpr double lowPassHz = 11000.0, lowPassQ = 0.6;
    constexpr float kneeDb = 8.0f;
    // Per sample, whatever the rate: the gain recovers over about 2000 samples.
    constexpr float recovery = 0.9995f;
    constexpr float saturation = 0.9f;
    // 10^(dB / 20) is e^(dB ln 10 / 20).
    constexpr float dbToNaturalLog = 0.115129254649702f;

    // A ratio of 3 gives 0.67: two thirds of each decibel above the threshold is taken away.
    float slopeOf (int setting) { return 1.0f - 1.0f / ratio[(size_t) setting]; }
} // namespace

SpSqueeze::SpSqueeze (const BlockType& blockType) : FxBlock (blockType) {}

float SpSqueeze::makeUpDb (int setting) noexcept
{
    // At 0 dBFS the curve removes slope times the threshold's distance; 55% of that is given back,
    // plus 4.5 dB. For Lo that is 4.5 + 0.55 * 20 * 0.667, about 11.8 dB.
    return 4.5f - 0.55f * squeezeThresholdDb[(size_t) setting] * slopeOf (setting);
}

void SpSqueeze::prepare (double sampleRate, int)
{
    rate = sampleRate;
    reset();
    // The cap keeps the cutoff below Nyquist; it takes over at rates under about 22.4 kHz.
    const auto coefficients = cookbook::lowPass (rate, std::min (0.49 * rate, lowPassHz), lowPassQ);
    for (auto& filter : lowPass)
        filter.setCoefficients (coefficients);
}

void SpSqueeze::reset()
{
    envelope = 0.0f;
    gain = 1.0f;
    for (auto& filter : lowPass)
        filter.reset();
}

void SpSqueeze::render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo&, bool stereo)
{
    const juce::ScopedNoDenormals noDenormals;

    const int setting = std::clamp ((int) std::lround (value (compParam::squeeze::comp)), 0, 2);
    const float threshold = squeezeThresholdDb[(size_t) setting];
    const float slope = slopeOf (setting);
    const float drive = juce::Decibels::decibelsToGain (makeUpDb (setting));
    const bool slowAttack = std::lround (value (compParam::squeeze::attack)) == 1;
    const float attackC = followerCoefficient (slowAttack ? slowAttackSeconds : fastAttackSeconds, rate);
    const float releaseC = followerCoefficient (squeezeReleaseSeconds, rate);
    const float blend = value (compParam::squeeze::blend) / 100.0f;
    const float outputGain = volumeKnobGain (value (compParam::squeeze::volume));

    auto* left = buffer.getWritePointer (0);
    auto* right = stereo ? buffer.getWritePointer (1) : nullptr;
    const int numChannels = stereo ? 2 : 1;
    float* channels[] = { left, right };

    for (int i = 0; i < numSamples; ++i)
    {
        const float detected = stereo ? std::max (std::abs (left[i]), std::abs (right[i])) : std::abs (left[i]);
        follow (envelope, detected, detected > envelope ? attackC : releaseC);

        // With Lo, an envelope at -10 dBFS is 10 dB over, past the knee, which gives -6.7 dB and a
        // target gain near 0.46.
        const float reductionDb = softKneeReductionDb (envelopeDb (envelope) - threshold, slope, kneeDb);
        const float target = fastmath::exp (reductionDb * dbToNaturalLog);
        // The attack already lies in the envelope, so gain falls without further smoothing; only
        // its rise is slowed.
        if (target < gain)
            gain = target;
        else
            follow (gain, target, recovery);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float x = channels[ch][i];
            const float y = fastmath::tanh (saturation * gain * x * drive) / saturation;
            const float w = lowPass[(size_t) ch].process (y);
            // Volume scales dry and wet alike, so it leaves the blend unchanged.
            channels[ch][i] = (x * (1.0f - blend) + blend * w) * outputGain;
        }
    }
}
} // namespace rig
