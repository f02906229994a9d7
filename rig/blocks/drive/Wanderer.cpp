#include "rig/blocks/drive/Wanderer.h"

#include "rig/blocks/drive/DriveParams.h"
#include "rig/dsp/FastMath.h"

namespace rig
{
Wanderer::Wanderer (const BlockType& blockType) : DriveBlock (blockType)
{
}

void Wanderer::setup()
{
    voice.setup (oversampledRate);
    for (auto& c : second)
    {
        c.bassSplit.setCutoff (380.0, oversampledRate);
        c.clipSmoothing.setCutoff (5200.0, oversampledRate);
        c.toneSplit.setCutoff (1600.0, oversampledRate);
        c.inputHighPass.setCutoff (30.0, oversampledRate);
    }
    designed = false;
}

void Wanderer::clear()
{
    voice.clear();
    for (auto& c : second)
    {
        for (auto* pole : { &c.bassSplit, &c.clipSmoothing, &c.toneSplit, &c.inputHighPass })
            pole->reset();
        c.midPeak.reset();
    }
}

void Wanderer::update()
{
    using namespace driveParam::wanderer;
    channel1On = isOn (on1);
    voice.setControls (value (vol1), value (drive1), value (tone1), isOn (gain1));
    // Channel 1 keeps its top open here; only the single-voice drive offers the darker cut.
    voice.selectHighCut (12000.0f);

    channel2On = isOn (on2);
    plus = isOn (plus2);
    const float drive2 = value (gain2) / 10.0f;
    clipGain2 = 70.0f * drive2 * drive2 + 1.0f;
    cleanShare2 = 1.0f - 0.8f * drive2;
    trebleGain2 = 1.0f + 1.6f * knobTone (value (treble2));
    level2 = levelLaw (value (vol2)) * 0.53f * (plus ? 1.58f : 1.0f);
    channel2First = std::lround (value (order)) == 1;

    if (! designed || plus != designedPlus)
    {
        const auto peak = cookbook::peak (oversampledRate, 1000.0, 0.8, plus ? 7.0 : 4.0);
        for (auto& c : second)
            c.midPeak.setCoefficients (peak);
        designedPlus = plus;
        designed = true;
    }
}

void Wanderer::runChannel2 (int channel, float* samples, int numSamples) noexcept
{
    // A copy keeps the filter states in registers through the loop; written back after it.
    auto c = second[(size_t) channel];
    for (int i = 0; i < numSamples; ++i)
    {
        const float xh = c.inputHighPass.highPass (samples[i]);
        const float v = xh - 0.75f * c.bassSplit.lowPass (xh);
        float s = powerSoftClip (clipGain2 * c.midPeak.process (v), 0.32f, 0.30f);
        if (plus)
            s = fastmath::tanh (1.8f * s) / 1.8f * 1.6f;
        const float p = 2.2f * c.clipSmoothing.lowPass (s) + xh * cleanShare2;
        const float low = c.toneSplit.lowPass (p);
        samples[i] = (low + trebleGain2 * (p - low)) * level2;
    }
    second[(size_t) channel] = c;
}

void Wanderer::shape (int channel, float* samples, int numSamples)
{
    // The channels keep separate states, so running one over the whole buffer and then the other is the
    // same as alternating them sample by sample.
    if (channel2On && channel2First)
        runChannel2 (channel, samples, numSamples);
    if (channel1On)
        voice.process (channel, samples, numSamples);
    if (channel2On && ! channel2First)
        runChannel2 (channel, samples, numSamples);
}
} // namespace rig
