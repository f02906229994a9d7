#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace blocktest
{
/** Whether the first `numSamples` of both channels are finite and none of them is subnormal. */
inline bool clean (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            if (const float y = buffer.getSample (ch, i); ! std::isfinite (y) || std::fpclassify (y) == FP_SUBNORMAL)
                return false;
    return true;
}
} // namespace blocktest
