#pragma once

#include "rig/dsp/Biquad.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

namespace modtest
{
/**
    What a delayed copy of an impulse of `amplitude` sounds like after the vibe's and the chorus's colouring:
    1.25 tanh(0.8 x), then cookbook low-passes at Q 0.6 at the two corners. Built from the formulas, not
    from the blocks' own code.
*/
inline std::vector<float> colouredImpulse (double rate, float amplitude, double firstHz, double secondHz, int length)
{
    rig::Biquad first, second;
    first.setCoefficients (rig::cookbook::lowPass (rate, firstHz, 0.6));
    second.setCoefficients (rig::cookbook::lowPass (rate, secondHz, 0.6));
    std::vector<float> out ((size_t) length);
    for (int n = 0; n < length; ++n)
        out[(size_t) n] = second.process (first.process (n == 0 ? 1.25f * std::tanh (0.8f * amplitude) : 0.0f));
    return out;
}

/** Expects `channel` of `buffer` to be `scale` x `response` starting at `delay`, and silent before. */
inline void expectResponseAt (const juce::AudioBuffer<float>& buffer, int channel, int delay,
                              const std::vector<float>& response, float scale)
{
    for (int n = 0; n < buffer.getNumSamples(); ++n)
    {
        const int k = n - delay;
        const float expected = k >= 0 && k < (int) response.size() ? scale * response[(size_t) k] : 0.0f;
        ASSERT_NEAR (buffer.getSample (channel, n), expected, 1e-6f) << "sample " << n;
    }
}

/** One instantaneous-frequency reading per rising zero crossing: the time between neighbours, interpolated. */
struct FrequencyReading
{
    double seconds, hertz;
};

inline std::vector<FrequencyReading> zeroCrossingFrequencies (const juce::AudioBuffer<float>& buffer, int channel,
                                                              int from, double rate)
{
    std::vector<FrequencyReading> readings;
    double lastCrossing = -1.0;
    for (int n = from + 1; n < buffer.getNumSamples(); ++n)
    {
        const double a = buffer.getSample (channel, n - 1), b = buffer.getSample (channel, n);
        if (a < 0.0 && b >= 0.0)
        {
            const double crossing = (n - 1) + a / (a - b);
            if (lastCrossing >= 0.0)
                readings.push_back ({ 0.5 * (crossing + lastCrossing) / rate, rate / (crossing - lastCrossing) });
            lastCrossing = crossing;
        }
    }
    return readings;
}
} // namespace modtest
