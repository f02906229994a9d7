#include "nam/staged_real_fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793;

/** Random values in the first `count` floats of a buffer of 2N: a spectrum (N + 2, DC and Nyquist imaginary
    parts included) or a signal (N) in the layout the transform takes. */
std::vector<float> randomValues (int size, int count, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> data ((size_t) (2 * size), 0.0f);
    for (int i = 0; i < count; ++i)
        data[(size_t) i] = uniform (random);
    return data;
}
std::vector<float> randomSpectrum (int size, unsigned seed) { return randomValues (size, size + 2, seed); }
std::vector<float> randomSignal (int size, unsigned seed) { return randomValues (size, size, seed); }

/** e^(i 2 pi k n / N) by the definition, in double; k n taken modulo N first so long transforms keep it exact. */
double turnCos (long k, long n, int size) { return std::cos (2.0 * pi * (double) ((k * n) % size) / size); }
double turnSin (long k, long n, int size) { return std::sin (2.0 * pi * (double) ((k * n) % size) / size); }

/** Bins 0 to N/2 of N real samples, X[k] = sum x[n] e^(-2 pi i k n / N), interleaved. */
std::vector<double> forwardByDefinition (const std::vector<float>& signal, int size)
{
    std::vector<double> bins ((size_t) size + 2, 0.0);
    for (int k = 0; k <= size / 2; ++k)
        for (int n = 0; n < size; ++n)
        {
            bins[(size_t) (2 * k)] += signal[(size_t) n] * turnCos (k, n, size);
            bins[(size_t) (2 * k + 1)] -= signal[(size_t) n] * turnSin (k, n, size);
        }
    return bins;
}

/** The real signal whose bins 0 to N/2 these are, scaled by 1/N; the DC and Nyquist imaginary parts do nothing. */
std::vector<double> inverseByDefinition (const std::vector<float>& bins, int size)
{
    std::vector<double> samples ((size_t) size, 0.0);
    for (int n = 0; n < size; ++n)
    {
        double sum = bins[0] + bins[(size_t) size] * (n % 2 == 0 ? 1.0 : -1.0);
        for (int k = 1; k < size / 2; ++k)
            sum += 2.0 * (bins[(size_t) (2 * k)] * turnCos (k, n, size) - bins[(size_t) (2 * k + 1)] * turnSin (k, n, size));
        samples[(size_t) n] = sum / size;
    }
    return samples;
}

/** The largest difference against the reference, in units of the reference's root mean square. */
double worstRelative (const std::vector<float>& actual, const std::vector<double>& expected)
{
    double power = 0.0, worst = 0.0;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        power += expected[i] * expected[i];
        worst = std::max (worst, std::abs ((double) actual[i] - expected[i]));
    }
    return worst / std::sqrt (power / (double) expected.size());
}
} // namespace

// The definition's bins, DC and Nyquist included and unscaled, to float rounding.
TEST (StagedRealFft, ForwardMatchesTheDefinition)
{
    for (int order = 1; order <= 11; ++order)
    {
        SCOPED_TRACE (order);
        const int size = 1 << order;
        auto bins = randomSignal (size, 100u + (unsigned) order);
        const auto expected = forwardByDefinition (bins, size);
        nam::StagedRealFft fft;
        fft.prepare (order, 256);
        ASSERT_EQ (fft.getSize(), size);
        fft.performForward (bins.data());
        EXPECT_LT (worstRelative (bins, expected), 1.5e-7 * order);
        EXPECT_EQ (bins[1], 0.0f);
        EXPECT_EQ (bins[(size_t) size + 1], 0.0f);
    }
}

// The definition's samples, scale and ignored DC and Nyquist imaginary parts included, to float rounding.
TEST (StagedRealFft, InverseMatchesTheDefinition)
{
    for (const int order : { 1, 2, 3, 5, 10, 11 })
    {
        SCOPED_TRACE (order);
        const int size = 1 << order;
        auto samples = randomSpectrum (size, (unsigned) order);
        const auto expected = inverseByDefinition (samples, size);
        nam::StagedRealFft fft;
        fft.prepare (order, 256);
        fft.performInverse (samples.data());
        samples.resize ((size_t) size);
        EXPECT_LT (worstRelative (samples, expected), 1.5e-7 * order);
    }
}

// The longest transforms the convolutions use give back their signal through both ways.
TEST (StagedRealFft, LongTransformsRoundTrip)
{
    constexpr int order = 15;
    constexpr int size = 1 << order;
    const auto signal = randomSignal (size, 7);
    auto data = signal;
    nam::StagedRealFft fft;
    fft.prepare (order, 1024);
    fft.performForward (data.data());
    fft.performInverse (data.data());
    double worst = 0.0;
    for (int n = 0; n < size; ++n)
        worst = std::max (worst, (double) std::abs (data[(size_t) n] - signal[(size_t) n]));
    EXPECT_LT (worst, 1.5e-7 * order);
}

// However finely a transform is cut, running its steps in order gives the very same samples, both ways.
TEST (StagedRealFft, EveryCutGivesTheSameSamples)
{
    constexpr int order = 10;
    const auto spectrum = randomSpectrum (1 << order, 3u);
    nam::StagedRealFft whole;
    whole.prepare (order, 1 << order);
    auto expected = spectrum;
    whole.performInverse (expected.data());
    for (const int perStep : { 1, 3, 64, 100, 255 })
    {
        SCOPED_TRACE (perStep);
        nam::StagedRealFft cut;
        cut.prepare (order, perStep);
        EXPECT_GT (cut.inverseSteps(), whole.inverseSteps());
        auto actual = spectrum;
        for (int i = 0; i < cut.inverseSteps(); ++i)
            cut.inverseStep (actual.data(), i);
        for (int n = 0; n < (1 << order); ++n)
            ASSERT_EQ (actual[(size_t) n], expected[(size_t) n]) << n;
    }

    const auto signal = randomSignal (1 << order, 4u);
    auto expectedBins = signal;
    whole.performForward (expectedBins.data());
    for (const int perStep : { 1, 3, 64, 100, 255 })
    {
        SCOPED_TRACE ("forward " + std::to_string (perStep));
        nam::StagedRealFft cut;
        cut.prepare (order, perStep);
        EXPECT_GT (cut.forwardSteps(), whole.forwardSteps());
        auto actual = signal;
        for (int i = 0; i < cut.forwardSteps(); ++i)
            cut.forwardStep (actual.data(), i);
        for (int i = 0; i < (1 << order) + 2; ++i)
            ASSERT_EQ (actual[(size_t) i], expectedBins[(size_t) i]) << i;
    }
}

// The largest tables take a good part of a second to fill: a load asked to stop meanwhile hears it between pieces.
TEST (StagedRealFft, APrepareAskedToStopGivesUpBetweenPiecesOfItsTables)
{
    int asked = 0;
    const nam::StopQuestion stopAtTheSecondAsk ([&asked] { return ++asked >= 2; });
    nam::StagedRealFft fft;
    EXPECT_THROW (fft.prepare (20, 1 << 16, stopAtTheSecondAsk), nam::LoadStopped);
    EXPECT_EQ (asked, 2);
}
