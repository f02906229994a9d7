/*
 * Implements four boosts that share one scheme: `update` converts a knob in dB to a linear gain,
 * and `shape` multiplies by it and bends the result through the class's own limiter. Two of them
 * also filter in `pre`, at the host rate, so their tone shaping comes ahead of the limiting.
 * Filter state is kept per channel, because left and right pass through the same object one after
 * the other.
 */
#include "rig/blocks/drive/Boosts.h"

#include "rig/blocks/drive/DriveParams.h"
#include "rig/dsp/Gain.h"

namespace rig
{
SparkMini::SparkMini (const BlockType& blockType) : DriveBlock (blockType)
{
}

void SparkMini::update()
{
    // Two dB per knob step: 5 gives 10 dB, a factor of about 3.16, and 10 gives 20 dB, a factor of
    // 10.
    boostGain = juce::Decibels::decibelsToGain (2.0f * value (driveParam::spark::boost));
}

void SparkMini::shape (int, float* samples, int numSamples)
{
    // The output approaches 2.2 but does not pass it: at a gain of 10, an input of 0.5 becomes 5
    // and leaves at about 2.15.
    for (int i = 0; i < numSamples; ++i)
        samples[i] = limit (boostGain * samples[i]);
}

EpBooster::EpBooster (const BlockType& blockType) : DriveBlock (blockType)
{
}

void EpBooster::setup()
{
    // Neither switch position equals -1, so the next `update` designs both filters for the rate
    // just set.
    designedBright = -1;
}

void EpBooster::clear()
{
    for (auto& c : channels)
    {
        c.lowCut.reset();
        c.trebleShelf.reset();
    }
}

void EpBooster::update()
{
    // The switch adds its 3 dB before the conversion, so it multiplies the gain by about 1.41 at
    // any knob position. Knob 5 with the switch on gives 8.5 + 3 = 11.5 dB, a factor of about
    // 3.76.
    boostGain = juce::Decibels::decibelsToGain (1.7f * value (driveParam::ep::gain) + (isOn (driveParam::ep::plus3) ? 3.0f : 0.0f));

    const int brightNow = isOn (driveParam::ep::bright) ? 1 : 0;
    if (brightNow != designedBright)
    {
        // New coefficients only: the filters keep their states, so the switch does not click.
        const auto lowCutDesign = cookbook::highPass (baseRate, brightNow == 1 ? 90.0 : 45.0, 0.6);
        const auto shelfDesign = cookbook::highShelf (baseRate, 3200.0, 0.8, brightNow == 1 ? 3.5 : 0.8);
        for (auto& c : channels)
        {
            c.lowCut.setCoefficients (lowCutDesign);
            c.trebleShelf.setCoefficients (shelfDesign);
        }
        designedBright = brightNow;
    }
}

void EpBooster::pre (int channel, float* samples, int numSamples)
{
    auto& c = channels[(size_t) channel];
    c.lowCut.process (samples, numSamples);
    c.trebleShelf.process (samples, numSamples);
}

void EpBooster::shape (int, float* samples, int numSamples)
{
    // The limiter treats the two signs differently: 2 comes out near 1.54 and -2 near -1.34. The
    // DC this leaves is taken out by the base class after downsampling.
    for (int i = 0; i < numSamples; ++i)
        samples[i] = limit (boostGain * samples[i]);
}

GermaniumBoost::GermaniumBoost (const BlockType& blockType) : DriveBlock (blockType)
{
}

void GermaniumBoost::setup()
{
    // No control changes these two filters, so they are designed once per `prepare` and `update`
    // has only the gain to set.
    const auto lowCutDesign = cookbook::highPass (baseRate, 75.0, 0.6);
    const auto bumpDesign = cookbook::peak (baseRate, 900.0, 0.7, 2.5);
    for (auto& c : channels)
    {
        c.lowCut.setCoefficients (lowCutDesign);
        c.midBump.setCoefficients (bumpDesign);
    }
}

void GermaniumBoost::clear()
{
    for (auto& c : channels)
    {
        c.lowCut.reset();
        c.midBump.reset();
    }
}

void GermaniumBoost::update()
{
    boostGain = juce::Decibels::decibelsToGain (2.2f * value (driveParam::germanium::volume));
}

void GermaniumBoost::pre (int channel, float* samples, int numSamples)
{
    auto& c = channels[(size_t) channel];
    c.lowCut.process (samples, numSamples);
    c.midBump.process (samples, numSamples);
}

void GermaniumBoost::shape (int, float* samples, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = limit (boostGain * samples[i]);
}

Katana::Katana (const BlockType& blockType) : DriveBlock (blockType)
{
}

void Katana::setup()
{
    // The pole runs inside `shape`, so its cutoff is set against the oversampled rate.
    for (auto& pole : smoothing)
        pole.setCutoff (12000.0, oversampledRate);
}

void Katana::clear()
{
    for (auto& pole : smoothing)
        pole.reset();
}

void Katana::update()
{
    // Rounding picks the nearer entry, with 0.5 going to high gain. The mode also sets the knob's
    // scale: level 5 means 10 dB in clean mode and 15 dB in high gain.
    highGainMode = std::lround (value (driveParam::katana::mode)) == 1;
    boostGain = juce::Decibels::decibelsToGain (value (driveParam::katana::level) * (highGainMode ? 3.0f : 2.0f));
}

void Katana::shape (int channel, float* samples, int numSamples)
{
    if (! highGainMode)
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] = cleanLimit (boostGain * samples[i]);
        return;
    }
    // The limiter in one pass, which runs in vector lanes, and the recursive smoothing after it.
    for (int i = 0; i < numSamples; ++i)
        samples[i] = highGainLimit (boostGain * samples[i]);
    // Works on a local copy and stores it back after the loop, so the next buffer carries on from
    // this one's last state.
    auto pole = smoothing[(size_t) channel];
    for (int i = 0; i < numSamples; ++i)
        samples[i] = pole.lowPass (samples[i]);
    smoothing[(size_t) channel] = pole;
}
} // namespace rig
