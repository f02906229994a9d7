#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

namespace blocktest
{
/**
    Checks that channel 0 of `out`, fed with ones, moves from `from` to `to` in `length` equal steps starting
    with its first sample (so with no jump), then lands on `to` and stays there. The steps are added up in
    float, so the landing step takes up their rounding.
*/
inline void expectLinearRamp (const juce::AudioBuffer<float>& out, float from, float to, int length)
{
    const float step = (to - from) / (float) length;
    float previous = from;
    for (int i = 0; i < length - 1; ++i)
    {
        ASSERT_NEAR (out.getSample (0, i) - previous, step, 1e-6f + 1e-4f * std::abs (step)) << i;
        previous = out.getSample (0, i);
    }
    for (int i = length - 1; i < out.getNumSamples(); ++i)
        ASSERT_NEAR (out.getSample (0, i), to, 1e-6f) << i;
}
} // namespace blocktest
