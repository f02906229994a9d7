/*
 * Runs the green drive and then the blue one over the same buffer, with an optional low cut before
 * them and a high cut after. The on switches read in update() decide which stages touch the
 * samples; with both off, pre(), shape() and post() leave the buffer as it is. The biquads of
 * pre() and post() are designed at the base rate, the one-poles and the blue voice at the
 * oversampled rate.
 */
#include "rig/blocks/drive/Protein.h"

#include "rig/blocks/drive/DriveParams.h"

namespace rig
{
Protein::Protein (const BlockType& blockType) : DriveBlock (blockType)
{
}

void Protein::setup()
{
    blueVoice.setup (oversampledRate, 300.0);
    const auto lowCutDesign = cookbook::highPass (baseRate, 150.0, 0.6);
    for (auto& c : channels)
    {
        c.bassSplit.setCutoff (520.0, oversampledRate);
        c.clipSmoothing.setCutoff (9000.0, oversampledRate);
        c.toneSplit.setCutoff (1300.0, oversampledRate);
        c.lowCut.setCoefficients (lowCutDesign);
    }
    // No choice equals -1, so the next update() designs the high cuts for the new rate.
    designedHighCut = -1;
}

void Protein::clear()
{
    blueVoice.clear();
    for (auto& c : channels)
    {
        for (auto* pole : { &c.bassSplit, &c.clipSmoothing, &c.toneSplit })
            pole->reset();
        for (auto* biquad : { &c.lowCut, &c.highCut1, &c.highCut2 })
            biquad->reset();
    }
}

void Protein::update()
{
    using namespace driveParam::protein;
    blueActive = isOn (blueOn);
    // The 0.35 scale keeps the voice's drive gain between 4.2 and 41.3.
    blueVoice.setControls (value (blueDrive), 0.35f, 0.7f, value (blueTone), levelLaw (value (blueLevel)) * 0.5f);

    greenActive = isOn (greenOn);
    heavyOn = isOn (heavy);
    asymOn = isOn (asym);
    lowCutOn = isOn (lowCut);
    const float g = value (greenDrive) / 10.0f;
    // Spans 2 to 57, or 4.4 to 125.4 when heavy; the lower output level below offsets part of
    // that.
    greenDriveGain = (55.0f * g * g + 2.0f) * (heavyOn ? 2.2f : 1.0f);
    greenTilt.setTilt (knobTone (value (greenTone)));
    greenOutputLevel = levelLaw (value (greenLevel)) * (heavyOn ? 0.47f : 0.6f);

    // "Bright", "Normal", "Dark".
    static constexpr double highCutHz[] { 14000.0, 8000.0, 4500.0 };
    const int choice = choiceOf (hiCut, 3);
    // The filters are designed only when the choice moves, as update() would otherwise repeat the
    // work for any other knob.
    if (choice != designedHighCut)
    {
        const double hz = highCutHz[choice];
        const auto first = cookbook::lowPass (baseRate, hz, 0.6);
        // The second section sits 1.3 times higher, so "Dark" pairs 4500 Hz with 5850 Hz.
        const auto second = cookbook::lowPass (baseRate, 1.3 * hz, 0.6);
        for (auto& c : channels)
        {
            c.highCut1.setCoefficients (first);
            c.highCut2.setCoefficients (second);
        }
        designedHighCut = choice;
    }
}

void Protein::pre (int channel, float* samples, int numSamples)
{
    // The cut belongs to the green drive: with the blue one alone, the lows stay in.
    if (greenActive && lowCutOn)
        channels[(size_t) channel].lowCut.process (samples, numSamples);
}

void Protein::shape (int channel, float* samples, int numSamples)
{
    // The two drives keep separate states, so running the green one over the whole buffer and then the blue
    // one is the same as running them sample by sample.
    if (greenActive)
    {
        // A copy keeps the filter states in registers through the loop; written back after it.
        auto c = channels[(size_t) channel];
        const float positiveCeiling = asymOn ? 0.62f : 0.5f;
        const float negativeCeiling = asymOn ? 0.34f : 0.5f;
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = samples[i];
            // Deep lows keep only 0.3 of their level while highs pass whole, so the bass clips
            // less.
            const float y = (x - 0.7f * c.bassSplit.lowPass (x)) * greenDriveGain;
            const float u = 1.6f * c.clipSmoothing.lowPass (powerSoftClip (y, positiveCeiling, negativeCeiling));
            samples[i] = greenTilt.process (c.toneSplit, u) * greenOutputLevel;
        }
        channels[(size_t) channel] = c;
    }
    // Works on what the green drive left in the buffer, or on the input if that is off. Dry 0 and
    // wet 1 take the voice's output alone.
    if (blueActive)
        blueVoice.process (channel, samples, numSamples, 0.0f, 1.0f);
}

void Protein::post (int channel, float* samples, int numSamples)
{
    // With both drives off the high cut is skipped too, so the top is not dulled.
    if (! greenActive && ! blueActive)
        return;
    auto& c = channels[(size_t) channel];
    c.highCut1.process (samples, numSamples);
    c.highCut2.process (samples, numSamples);
}
} // namespace rig
