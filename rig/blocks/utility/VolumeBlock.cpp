/*
 * Folds volume and pan into one gain per side, set as ramp targets once per buffer and applied
 * sample by sample. Stereo also scales the side signal by the width before the gains; mono applies
 * the average of both gains to the first channel alone.
 */
#include "rig/blocks/utility/VolumeBlock.h"

#include "rig/blocks/utility/UtilityParams.h"

#include <algorithm>
#include <cmath>

namespace rig
{
namespace
{
    constexpr double volumeRampSeconds = 0.02;
    constexpr float sqrtTwo = 1.4142135f;
} // namespace

VolumeBlock::VolumeBlock (const BlockType& blockType) : FxBlock (blockType) {}

float VolumeBlock::logTaper (float position) noexcept
{
    // 60 dB of travel, with a linear fade to silence over the lowest 5 % so the bottom is truly off.
    if (position == 0.0f)
        return 0.0f;
    // Half travel gives 10^-1.5, about 0.032 or -30 dB; at 0.025 the fade halves the curve's
    // value.
    return std::min (20.0f * position, 1.0f) * std::pow (10.0f, 3.0f * (position - 1.0f));
}

void VolumeBlock::prepare (double sampleRate, int)
{
    const int rampLength = (int) std::floor (volumeRampSeconds * sampleRate);
    for (auto* smoother : { &leftGain, &rightGain, &width })
        smoother->reset (rampLength);
}

void VolumeBlock::render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo&, bool stereo)
{
    const juce::ScopedNoDenormals noDenormals;

    const float position = std::clamp (value (utilityParam::volume::volume) / 100.0f, 0.0f, 1.0f);
    const bool linear = std::lround (value (utilityParam::volume::taper)) != 0;
    const float g = linear ? position : logTaper (position);
    const float pan = std::clamp (value (utilityParam::volume::pan) / 100.0f, -1.0f, 1.0f);
    // Pan -1 to 1 becomes 0 to pi/2. At the centre cosine and sine are both 0.707, which `sqrtTwo`
    // brings back to 1; hard left gives 1.414 and 0.
    const float angle = (pan + 1.0f) * juce::MathConstants<float>::pi / 4.0f;

    leftGain.setTargetValue (std::cos (angle) * g * sqrtTwo);
    rightGain.setTargetValue (std::sin (angle) * g * sqrtTwo);
    width.setTargetValue (stereo ? std::clamp (value (utilityParam::volume::width) / 100.0f, 0.0f, 2.0f) : 1.0f);

    auto* left = buffer.getWritePointer (0);
    if (stereo)
    {
        auto* right = buffer.getWritePointer (1);
        for (int i = 0; i < numSamples; ++i)
        {
            const float w = width.getNextValue();
            const float gL = leftGain.getNextValue();
            const float gR = rightGain.getNextValue();
            // Mid and side are both taken before `left[i]` is overwritten. A width of 1 returns
            // the input, 0 leaves only the mid.
            const float mid = (left[i] + right[i]) * 0.5f;
            const float side = (left[i] - right[i]) * 0.5f * w;
            left[i] = (mid + side) * gL;
            right[i] = (mid - side) * gR;
        }
        return;
    }
    for (int i = 0; i < numSamples; ++i)
    {
        // The value goes unused, but the ramp must keep pace with the two gains for a later switch
        // to stereo.
        width.getNextValue();
        const float gL = leftGain.getNextValue();
        const float gR = rightGain.getNextValue();
        left[i] *= 0.5f * (gL + gR);
    }
}
} // namespace rig
