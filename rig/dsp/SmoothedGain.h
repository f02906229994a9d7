#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace rig
{
/** A gain that ramps linearly to each new target over a fixed number of samples. */
using LinearSmoothedGain = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

/**
    Multiplies the first `numChannels` (1 or 2) channels by the gain, advancing it once per sample so both
    channels get the same value. Audio thread; allocates nothing.
*/
inline void applySmoothedGain (LinearSmoothedGain& gain, juce::AudioBuffer<float>& buffer, int numSamples,
                               int numChannels) noexcept
{
    if (! gain.isSmoothing())
    {
        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), gain.getTargetValue(), numSamples);
        return;
    }
    auto* left = buffer.getWritePointer (0);
    auto* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;
    for (int i = 0; i < numSamples; ++i)
    {
        const float g = gain.getNextValue();
        left[i] *= g;
        if (right != nullptr)
            right[i] *= g;
    }
}
} // namespace rig
