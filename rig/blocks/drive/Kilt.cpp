/*
 * Drives each sample through a biased tanh, then optionally a second soft clip and a dead-band
 * fuzz, and finishes with smoothing, tilt tone and level. The knobs and switches are turned into
 * plain members by update(), which pre() and shape() only read. The filters of pre() are designed
 * at the base rate and those of shape() at the oversampled rate, so moving a filter between the
 * two means redesigning it.
 */
#include "rig/blocks/drive/Kilt.h"

#include "rig/blocks/drive/DriveParams.h"
#include "rig/dsp/FastMath.h"

namespace rig
{
namespace
{
    constexpr float bias = 0.12f;
    // Subtracting this brings silence back to exactly the middle: input 0 gives tanh (0.12) -
    // 0.1194 = 0. It has to change along with the bias.
    constexpr float biasOffset = 0.11942729f; // tanh (0.12)
} // namespace

KiltBase::KiltBase (const BlockType& blockType, bool plus) : DriveBlock (blockType), plusVariant (plus)
{
}

void KiltBase::setup()
{
    const auto lowCutDesign = cookbook::highPass (baseRate, 190.0, 0.6);
    const auto flatDesign = cookbook::highPass (baseRate, 60.0, 0.6);
    for (auto& c : channels)
    {
        c.inputHighPass.setCutoff (35.0, oversampledRate);
        c.smoothing.setCutoff (9000.0, oversampledRate);
        c.fuzzSmoothing.setCutoff (5500.0, oversampledRate);
        c.toneSplit.setCutoff (900.0, oversampledRate);
        c.lowCut.setCoefficients (lowCutDesign);
        c.flat.setCoefficients (flatDesign);
    }
}

void KiltBase::clear()
{
    for (auto& c : channels)
    {
        for (auto* pole : { &c.inputHighPass, &c.smoothing, &c.fuzzSmoothing, &c.toneSplit })
            pole->reset();
        c.lowCut.reset();
        c.flat.reset();
    }
}

void KiltBase::update()
{
    using namespace driveParam::kilt;
    const float g = value (gain) / 10.0f;
    // The plus pedal's first quarter of the knob is a gentle linear boost before the square law takes over.
    if (plusVariant)
        driveGain = g < 0.25f ? g * 10.0f + 1.0f : 45.0f * g * g + 3.5f;
    else
        driveGain = 45.0f * g * g + 1.5f;

    tilt.setTilt (knobTone (value (tone)));
    secondStage = isOn (g1);
    fuzz = isOn (g2);
    lowCutOn = isOn (cut);
    // With the volume at 5 this is 0.48 for one stage, 0.624 with the second stage and 0.343 with
    // the fuzz on top; the fuzz alone leaves it at 0.48.
    outputLevel = levelLaw (value (volume)) * 0.48f * (secondStage ? 1.3f : 1.0f) * (secondStage && fuzz ? 0.55f : 1.0f);
}

void KiltBase::pre (int channel, float* samples, int numSamples)
{
    // With the cut off the signal still passes a high pass, at 60 Hz instead of 190 Hz.
    auto& c = channels[(size_t) channel];
    (lowCutOn ? c.lowCut : c.flat).process (samples, numSamples);
}

void KiltBase::shape (int channel, float* samples, int numSamples)
{
    // A copy keeps the filter states in registers through the loop; written back after it.
    auto c = channels[(size_t) channel];
    const float k = secondStage ? 0.10f : 0.06f;
    const float m = secondStage ? 6.0f : 9.0f;
    const float negativeK = 1.6f * k;
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = c.inputHighPass.highPass (samples[i]);
        float y = fastmath::tanh (driveGain * x + bias) - biasOffset;
        // Small signals gain a factor of 4 and large ones lean on 0.6: y = 0.15 lands on the knee
        // and comes out near 0.455.
        if (secondStage)
            y = powerSoftClip (4.0f * y, 0.6f);
        if (fuzz)
        {
            y *= m;
            if (y >= 0.0f)
            {
                // Subtracting k tanh (y / k) nearly cancels small values and takes just k off
                // large ones. With k = 0.1, 0.05 shrinks to about 0.004 while 1.0 becomes 0.9.
                y = fastmath::tanh (1.8f * (y - k * fastmath::tanh (y / k)));
            }
            else
            {
                const float u = -y;
                // The negative half has a dead band 1.6 times as wide and stops at -0.75 instead
                // of 1, so the fuzz is lopsided.
                y = -0.75f * fastmath::tanh (1.3f * (u - negativeK * fastmath::tanh (u / negativeK)));
            }
            y = c.fuzzSmoothing.lowPass (y);
        }
        samples[i] = tilt.process (c.toneSplit, c.smoothing.lowPass (y)) * outputLevel;
    }
    channels[(size_t) channel] = c;
}
} // namespace rig
