/*
 * Turns four knobs into two shelf filters, a drive gain and an output level, then pushes the
 * signal through two biased curves in series. Bass and treble act in `pre` at the host rate, so
 * they decide what the curves distort, while all of `shape` runs at the oversampled rate. `setup`
 * designs the filters that no knob touches and marks the shelves as stale; the next `update`
 * designs those before the audio passes run.
 */
#include "rig/blocks/drive/BensonPreamp.h"

#include "rig/blocks/drive/DriveParams.h"
#include "rig/blocks/drive/DriveShaping.h"
#include "rig/dsp/TriodeCurve.h"

namespace rig
{
namespace
{
    constexpr float firstBias = 0.09f, firstOffset = 0.08975779f;   // tanh (0.09)
    constexpr float secondBias = 0.05f, secondOffset = 0.049958374f; // tanh (0.05)
} // namespace

BensonPreamp::BensonPreamp (const BlockType& blockType) : DriveBlock (blockType)
{
}

void BensonPreamp::setup()
{
    // Designed for the oversampled rate because `shape` runs it; at the host rate's coefficients
    // the dip would land eight times too high.
    const auto midCut = cookbook::peak (oversampledRate, 520.0, 0.8, -3.0);
    for (auto& c : channels)
    {
        c.interStageHighPass.setCutoff (30.0, oversampledRate);
        c.smoothing.setCutoff (6500.0, oversampledRate);
        c.midCut.setCoefficients (midCut);
    }
    // The knobs reach only -15 to +15 dB, so -100 matches no setting and forces the next `update`
    // to redesign both shelves for the new rate.
    designedBassDb = designedTrebleDb = -100.0f;
}

void BensonPreamp::clear()
{
    for (auto& c : channels)
    {
        for (auto* biquad : { &c.bassShelf, &c.trebleShelf, &c.midCut })
            biquad->reset();
        c.interStageHighPass.reset();
        c.smoothing.reset();
    }
}

void BensonPreamp::update()
{
    using namespace driveParam::benson;
    const float bassDb = (value (bass) - 5.0f) * 3.0f;
    const float trebleDb = (value (treble) - 5.0f) * 3.0f;
    if (bassDb != designedBassDb || trebleDb != designedTrebleDb)
    {
        const auto bassDesign = cookbook::lowShelf (baseRate, 160.0, 0.8, bassDb);
        const auto trebleDesign = cookbook::highShelf (baseRate, 1800.0, 0.8, trebleDb);
        for (auto& c : channels)
        {
            c.bassShelf.setCoefficients (bassDesign);
            c.trebleShelf.setCoefficients (trebleDesign);
        }
        designedBassDb = bassDb;
        designedTrebleDb = trebleDb;
    }

    const float g = value (gain) / 10.0f;
    // The square gives fine control low down: gain 0 drives by 1.2, gain 4 by 12.4 and gain 10 by
    // 71.2. The level below is divided by about 1.16 at gain 4 and 1.58 at gain 10, which offsets
    // part of the added loudness.
    driveGain = 70.0f * g * g + 1.2f;
    outputLevel = 0.9f * levelLaw (value (master)) / std::pow (1.0f + 0.05f * driveGain, 0.3f);
}

void BensonPreamp::pre (int channel, float* samples, int numSamples)
{
    auto& c = channels[(size_t) channel];
    c.bassShelf.process (samples, numSamples);
    c.trebleShelf.process (samples, numSamples);
}

void BensonPreamp::shape (int channel, float* samples, int numSamples)
{
    // The stages have no state, so each runs in a pass of its own, in vector lanes, and the filters'
    // recurrences between and after them are not held up by them. A copy keeps the filter states in registers
    // through the passes; written back after them.
    const float gain = driveGain;
    for (int i = 0; i < numSamples; ++i)
        samples[i] = lanewise::triodeCurve (gain * samples[i] + firstBias) - firstOffset;
    auto c = channels[(size_t) channel];
    // The high-pass drops the DC that uneven clipping leaves in the first stage, so it cannot
    // shift the second stage's working point. The second bias has to be added after it, or it
    // would be filtered out too.
    for (int i = 0; i < numSamples; ++i)
        samples[i] = 3.5f * c.interStageHighPass.highPass (samples[i]) + secondBias;
    for (int i = 0; i < numSamples; ++i)
        samples[i] = (lanewise::triodeCurve (samples[i]) - secondOffset) * 0.8f;
    for (int i = 0; i < numSamples; ++i)
        samples[i] = c.midCut.process (c.smoothing.lowPass (samples[i])) * outputLevel;
    channels[(size_t) channel] = c;
}
} // namespace rig
