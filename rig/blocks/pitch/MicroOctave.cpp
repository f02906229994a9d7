/*
 * Adds an octave below and an octave above to the dry signal, with one shifter per channel. render
 * smooths the three level controls and passes the two octave gains to the shifters, which return
 * both voices already summed. prepare sets the shifters' ratios and the 30 ms ramps, so it must
 * precede render.
 */
#include "rig/blocks/pitch/MicroOctave.h"

#include "rig/blocks/pitch/PitchParams.h"

namespace rig
{
namespace
{
    // The octaves come out quieter than the band they resynthesise; these bring them level with the dry note.
    constexpr float subMakeUp = 1.45f, upMakeUp = 1.35f;
} // namespace

void MicroOctave::prepare (double sampleRate, int)
{
    for (auto& s : shifters)
    {
        s.prepare (sampleRate);
        s.setRatios (0.5f, 2.0f);
    }
    for (auto* level : { &dryLevel, &subLevel, &upLevel })
        level->reset (sampleRate, 0.03);
    reset();
}

void MicroOctave::reset()
{
    for (auto& s : shifters)
        s.clear();
}

void MicroOctave::render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo&, bool stereo)
{
    const juce::ScopedNoDenormals noDenormals;
    using namespace pitchParam::octaver;
    // The controls are percentages, so 100 leaves the dry signal at unity.
    dryLevel.setTargetValue (value (dry) / 100.0f);
    subLevel.setTargetValue (value (sub) / 100.0f);
    upLevel.setTargetValue (value (up) / 100.0f);

    auto* left = buffer.getWritePointer (0);
    auto* right = stereo ? buffer.getWritePointer (1) : nullptr;
    for (int i = 0; i < numSamples; ++i)
    {
        const float d = dryLevel.getNextValue();
        const float subGain = subMakeUp * subLevel.getNextValue();
        const float upGain = upMakeUp * upLevel.getNextValue();
        // Gains are set before each sample is processed, so the octaves follow the smoothed levels
        // without steps. Both shifters share one draw, which keeps the sides matched.
        shifters[0].setGains (subGain, upGain);
        left[i] = d * left[i] + shifters[0].process (left[i]);
        if (right != nullptr)
        {
            shifters[1].setGains (subGain, upGain);
            right[i] = d * right[i] + shifters[1].process (right[i]);
        }
    }
}
} // namespace rig
