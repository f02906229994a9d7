/*
 * Moves one level between 0 and 1 and derives both the pitch and the wet/dry balance from it. Each
 * process call compares the on flag with the last one seen, picks a target from that and the mode,
 * then steps the level towards it sample by sample. The level and target persist between calls, so
 * a glide can span many buffers.
 */
#include "rig/blocks/pitch/Ricochet.h"

#include "rig/blocks/pitch/PitchParams.h"

#include <algorithm>
#include <cmath>

namespace rig
{
namespace
{
    // Semitones for each "interval" choice.
    constexpr std::array<int, 12> intervalSemis { -24, -12, -7, -5, -4, -2, 2, 4, 5, 7, 12, 24 };
    // In seconds; keeps the step divisions below away from zero.
    constexpr double shortestGlide = 0.01;
} // namespace

void Ricochet::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    for (auto& e : engines)
        e.prepare (sampleRate);
    reset();
}

void Ricochet::reset()
{
    for (auto& e : engines)
        e.reset();
    level = 0.0f;
    target = 0.0f;
    // Taking the present state as seen means a reset never sets off a jump.
    lastOn = isOn();
}

void Ricochet::process (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo&)
{
    const juce::ScopedNoDenormals noDenormals;
    using namespace pitchParam::jump;

    const bool switchedOn = isOn();
    const bool ricochet = std::lround (value (mode)) == 1;
    if (switchedOn != lastOn)
    {
        if (ricochet)
            target = 1.0f;
        lastOn = switchedOn;
    }
    // Latched mode derives its target from the flag in each call, so it needs no edge.
    if (! ricochet)
        target = switchedOn ? 1.0f : 0.0f;

    // Level change per sample: 0.15 s at 48 kHz gives 1/7200.
    const auto upStep = (float) (1.0 / (std::max ((double) value (time), shortestGlide) * sampleRate));
    const auto downStep = (float) (1.0 / (std::max ((double) value (returnTime), shortestGlide) * sampleRate));
    const float mixLevel = value (mix) / 100.0f;
    const int semitones = intervalSemis[(size_t) std::clamp (std::lround (value (interval)), 0L, 11L)];
    const bool chords = std::lround (value (engine)) == 1;
    const bool stereo = std::lround (value (channels)) == 1;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    for (int i = 0; i < numSamples; ++i)
    {
        if (target > level)
        {
            // Clamping to the target makes the level land on exactly 1, which the turn-back test
            // relies on.
            level = std::min (level + upStep, target);
            // A ricochet turns back by itself at the top.
            if (ricochet && level >= 1.0f)
                target = 0.0f;
        }
        else if (target < level)
        {
            level = std::max (level - downStep, target);
        }

        // The glide is linear in semitones: +12 at level 0.5 plays 6 semitones up.
        const double ratio = DualEngine::ratioOf (semitones * (double) level);
        const float wet = std::min (std::max (12.0f * level, 0.0f), 1.0f) * mixLevel;
        const float dry = 1.0f - wet;
        if (stereo)
        {
            left[i] = dry * left[i] + engines[0].processAtLevel (left[i], ratio, chords, wet);
            right[i] = dry * right[i] + engines[1].processAtLevel (right[i], ratio, chords, wet);
        }
        else
        {
            // One engine shifts the average of both sides, while each side keeps its own dry
            // signal.
            const float shifted = engines[0].processAtLevel ((left[i] + right[i]) * 0.5f, ratio, chords, wet);
            left[i] = dry * left[i] + shifted;
            right[i] = dry * right[i] + shifted;
        }
    }
}
} // namespace rig
