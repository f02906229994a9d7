#include "rig/blocks/utility/FreezeBlock.h"

#include "rig/blocks/utility/UtilityParams.h"

#include <algorithm>
#include <cmath>

namespace rig
{
namespace
{
    // Attack and release time constants in seconds for "Fast", "Slow" and "Latch".
    constexpr std::array<double, 3> freezeAttackSeconds { 0.03, 1.2, 0.03 };
    constexpr std::array<double, 3> freezeReleaseSeconds { 0.25, 2.0, 0.6 };
} // namespace

void FreezeBlock::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    engines[0].prepare (sampleRate);
    engines[1].prepare (sampleRate, true);
    reset();
}

void FreezeBlock::reset()
{
    for (auto& e : engines)
        e.reset();
    level = 0.0f;
    // A block that is on at its next buffer takes a snapshot then: of the cleared input, so it holds silence
    // until it is switched off and on again.
    wasOn = false;
}

void FreezeBlock::process (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo&)
{
    const juce::ScopedNoDenormals noDenormals;
    using namespace utilityParam::freeze;

    const bool switchedOn = isOn();
    if (switchedOn && ! wasOn)
    {
        // Both engines, even in mono, so that a later switch to stereo finds a snapshot on either side.
        for (auto& e : engines)
            e.capture();
    }
    wasOn = switchedOn;

    // The choice is limited like every other before it picks a row of the two time tables.
    const auto row = (size_t) std::clamp (std::lround (value (mode)), 0L, 2L);
    const double seconds = switchedOn ? freezeAttackSeconds[row] : freezeReleaseSeconds[row];
    const auto coefficient = (float) (1.0 - std::exp (-1.0 / (seconds * sampleRate)));
    const float target = switchedOn ? 1.0f : 0.0f;
    const float effectLevel = value (effect) / 100.0f;
    const float dryLevel = value (dry) / 100.0f;
    const bool stereo = std::lround (value (channels)) == 1;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    for (int i = 0; i < numSamples; ++i)
    {
        level += (target - level) * coefficient;
        float frozenLeft, frozenRight;
        if (stereo)
        {
            frozenLeft = engines[0].step (left[i]);
            frozenRight = engines[1].step (right[i]);
        }
        else
        {
            frozenLeft = frozenRight = engines[0].step ((left[i] + right[i]) * 0.5f);
        }
        // The live signal reaches its reduced level as the envelope passes a quarter.
        const float dryGain = 1.0f + std::min (4.0f * level, 1.0f) * (dryLevel - 1.0f);
        const float wet = level * effectLevel;
        left[i] = left[i] * dryGain + frozenLeft * wet;
        right[i] = right[i] * dryGain + frozenRight * wet;
    }
}
} // namespace rig
