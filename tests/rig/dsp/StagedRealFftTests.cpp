#include "rig/dsp/StagedRealFft.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
/** A spectrum of random bins, DC and Nyquist imaginary parts included, laid out as JUCE's real-only transform. */
std::vector<float> randomSpectrum (int size, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<float> data ((size_t) (2 * size), 0.0f);
    for (int i = 0; i < size + 2; ++i)
        data[(size_t) i] = random.nextFloat() * 2.0f - 1.0f;
    return data;
}

/** Random samples in the first N floats of a buffer of 2N, as JUCE's forward real-only transform takes them. */
std::vector<float> randomSignal (int size, juce::int64 seed)
{
    auto data = randomSpectrum (size, seed);
    std::fill (data.begin() + size, data.end(), 0.0f);
    return data;
}
} // namespace

// The same samples as JUCE's inverse real-only transform, scale and ignored DC and Nyquist imaginary parts
// included, to float rounding.
TEST (StagedRealFft, InverseMatchesJuce)
{
    for (const int order : { 2, 3, 5, 10, 13, 14 })
    {
        SCOPED_TRACE (order);
        const int size = 1 << order;
        auto expected = randomSpectrum (size, order);
        auto actual = expected;
        juce::dsp::FFT (order).performRealOnlyInverseTransform (expected.data());
        rig::StagedRealFft fft;
        fft.prepare (order, 256);
        ASSERT_EQ (fft.getSize(), size);
        fft.performInverse (actual.data());

        double power = 0.0, worst = 0.0;
        for (int n = 0; n < size; ++n)
        {
            power += (double) expected[(size_t) n] * expected[(size_t) n];
            worst = std::max (worst, (double) std::abs (actual[(size_t) n] - expected[(size_t) n]));
        }
        const double rms = std::sqrt (power / size);
        EXPECT_GT (rms, 0.0);
        EXPECT_LT (worst, 1.5e-7 * rms * order);
    }
}

// The same bins as JUCE's forward real-only transform, DC and Nyquist included and unscaled, to float rounding.
TEST (StagedRealFft, ForwardMatchesJuce)
{
    for (int order = 2; order <= 14; ++order)
    {
        SCOPED_TRACE (order);
        const int size = 1 << order;
        auto expected = randomSignal (size, 100 + order);
        auto actual = expected;
        juce::dsp::FFT (order).performRealOnlyForwardTransform (expected.data(), true);
        rig::StagedRealFft fft;
        fft.prepare (order, 256);
        fft.performForward (actual.data());

        double power = 0.0, worst = 0.0;
        for (int i = 0; i < size + 2; ++i)
        {
            power += (double) expected[(size_t) i] * expected[(size_t) i];
            worst = std::max (worst, (double) std::abs (actual[(size_t) i] - expected[(size_t) i]));
        }
        const double rms = std::sqrt (power / (size / 2 + 1));
        EXPECT_GT (rms, 0.0);
        EXPECT_LT (worst, 1.5e-7 * rms * order);
        EXPECT_EQ (actual[1], 0.0f);
        EXPECT_EQ (actual[(size_t) size + 1], 0.0f);
    }
}

// However finely a transform is cut, running its steps in order gives the very same samples, both ways.
TEST (StagedRealFft, EveryCutGivesTheSameSamples)
{
    constexpr int order = 10;
    const auto spectrum = randomSpectrum (1 << order, 3);
    rig::StagedRealFft whole;
    whole.prepare (order, 1 << order);
    auto expected = spectrum;
    whole.performInverse (expected.data());
    for (const int perStep : { 1, 3, 64, 100, 255 })
    {
        SCOPED_TRACE (perStep);
        rig::StagedRealFft cut;
        cut.prepare (order, perStep);
        EXPECT_GT (cut.inverseSteps(), whole.inverseSteps());
        auto actual = spectrum;
        for (int i = 0; i < cut.inverseSteps(); ++i)
            cut.inverseStep (actual.data(), i);
        for (int n = 0; n < (1 << order); ++n)
            ASSERT_EQ (actual[(size_t) n], expected[(size_t) n]) << n;
    }

    const auto signal = randomSignal (1 << order, 4);
    auto expectedBins = signal;
    whole.performForward (expectedBins.data());
    for (const int perStep : { 1, 3, 64, 100, 255 })
    {
        SCOPED_TRACE ("forward " + std::to_string (perStep));
        rig::StagedRealFft cut;
        cut.prepare (order, perStep);
        EXPECT_GT (cut.forwardSteps(), whole.forwardSteps());
        auto actual = signal;
        for (int i = 0; i < cut.forwardSteps(); ++i)
            cut.forwardStep (actual.data(), i);
        for (int i = 0; i < (1 << order) + 2; ++i)
            ASSERT_EQ (actual[(size_t) i], expectedBins[(size_t) i]) << i;
    }
}
