/*
 * Compresses by feedback: each sample's gain comes from the level of the previous sample's reduced
 * output. That level drives an envelope, the envelope sets a target reduction, and a fast and a
 * slow follower chase the target; their mean, in dB, becomes the gain. A memory charged by
 * sustained reduction stretches the slow release. This state carries over between buffers until
 * reset.
 */
#include "rig/blocks/dynamics/OptoLa.h"

#include "rig/blocks/dynamics/CompressorMath.h"
#include "rig/blocks/dynamics/CompressorParams.h"
#include "rig/dsp/Gain.h"

#include <algorithm>
#include <cmath>

namespace rig
{
namespace
{
    constexpr double detectorAttack = 0.001, detectorRelease = 0.03;
    constexpr double reductionAttack = 0.005, fastRelease = 0.06;
    // Decibels of reduction per decibel the reduced signal stays above the threshold. As the
    // detector hears that signal, a steady 1 dB over at the output means 3 dB over at the input
    // with slope 2, or 10 dB with slope 9: ratios of 3:1 and 10:1.
    constexpr float compressSlope = 2.0f, limitSlope = 9.0f;
    constexpr float maxReductionDb = 40.0f;
    // The memory charges while the target exceeds 1 dB and drains otherwise, at rates set for 48 kHz.
    constexpr float chargeAboveDb = 1.0f;
    constexpr float chargePerSample = 2.0e-5f, drainPerSample = 4.0e-6f;
    constexpr double shortestReleaseMs = 500.0, releaseRangeMs = 4500.0;
    constexpr float optoShaperDrive = 0.6f, optoShaperCurve = 0.03f;

    // The "peak" knob's offset, dB: compression starts where the detected level exceeds -(offset + 24) dBFS.
    float offsetDb (float peak) { return 0.42f * peak - 25.0f; }
} // namespace

OptoLa::OptoLa (const BlockType& blockType) : FxBlock (blockType) {}

// Peak 0 gives +1 dBFS, 45 gives -17.9 and 100 gives -41, so a higher setting compresses more.
float OptoLa::thresholdDbfs (float peak) noexcept { return -(offsetDb (peak) + 24.0f); }
float OptoLa::makeUpDb (float gainSetting) noexcept { return (gainSetting - 50.0f) * 0.4f + 8.0f; }

float OptoLa::reductionDb() const noexcept
{
    return std::min (0.5f * fastReduction + 0.5f * slowReduction, maxReductionDb);
}

double OptoLa::releaseSeconds() const noexcept
{
    return (shortestReleaseMs + releaseRangeMs * memory) / 1000.0;
}

void OptoLa::prepare (double sampleRate, int)
{
    rate = sampleRate;
    reset();
}

void OptoLa::reset()
{
    envelope = 0.0f;
    fastReduction = slowReduction = 0.0f;
    memory = 0.0f;
    lastDetectorInput = 0.0f;
}

void OptoLa::render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo&, bool stereo)
{
    const juce::ScopedNoDenormals noDenormals;

    const float slope = std::lround (value (compParam::opto::mode)) == 1 ? limitSlope : compressSlope;
    const float offset = offsetDb (value (compParam::opto::peak));
    const float makeUp = juce::Decibels::decibelsToGain (makeUpDb (value (compParam::opto::gain)));
    const float mix = value (compParam::opto::mix) / 100.0f;
    const float detectorAttackC = followerCoefficient (detectorAttack, rate);
    const float detectorReleaseC = followerCoefficient (detectorRelease, rate);
    const float attackC = followerCoefficient (reductionAttack, rate);
    const float fastReleaseC = followerCoefficient (fastRelease, rate);
    const auto rateScale = (float) (48000.0 / rate);
    const float charge = chargePerSample * rateScale;
    // Kept in double: in float, 1 minus so small a step rounds differently at each rate, and the release
    // would then drain at a different pace in seconds at 96 kHz than at 48 kHz.
    const double drain = 1.0 - (double) drainPerSample * (48000.0 / rate);

    auto* left = buffer.getWritePointer (0);
    auto* right = stereo ? buffer.getWritePointer (1) : nullptr;
    const int numChannels = stereo ? 2 : 1;
    float* channels[] = { left, right };

    for (int i = 0; i < numSamples; ++i)
    {
        // The present output depends on a gain not yet known, so the loop is closed with a delay
        // of one sample.
        const float detected = lastDetectorInput;
        follow (envelope, detected, detected > envelope ? detectorAttackC : detectorReleaseC);

        const float over = envelopeDb (envelope) + offset + 24.0f;
        const float target = over > 0.0f ? slope * over : 0.0f;

        follow (fastReduction, target, fastReduction < target ? attackC : fastReleaseC);

        // Each step covers a fraction of the remaining distance, so memory stays between 0 and 1.
        // It charges with a time constant near 1 s and drains with one near 5 s.
        if (target > chargeAboveDb)
            memory += (1.0f - memory) * charge;
        else
            memory = (float) (memory * drain);

        const float slowC = target > slowReduction ? attackC : followerCoefficient (releaseSeconds(), rate);
        follow (slowReduction, target, slowC);

        const float gain = juce::Decibels::decibelsToGain (-reductionDb());

        float loudest = 0.0f;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float x = channels[ch][i];
            const float y = gain * x;
            const float w = makeUp * y;
            // Dividing by the drive keeps quiet signals near unity gain and bounds the wet signal
            // at about 1.67.
            const float wet = std::tanh (optoShaperDrive * (w + optoShaperCurve * w * std::abs (w))) / optoShaperDrive;
            channels[ch][i] = wet * mix + x * (1.0f - mix);
            // The detector takes y, ahead of make-up, shaping and mix, so those settings leave the
            // amount of compression unchanged.
            loudest = std::max (loudest, std::abs (y));
        }
        lastDetectorInput = loudest;
    }
}
} // namespace rig
