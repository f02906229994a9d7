#include "rig/blocks/cabinet/engine/CabBlock.h"

#include <array>
#include <cmath>

namespace rig
{
namespace
{
    constexpr double kaiserBeta = 9.0;
    constexpr double besselI0OfBeta = 1093.5883545113506;
    constexpr int windowSteps = 8192;
    constexpr double zeroCrossings = 32.0;
    constexpr double cutoffMargin = 0.97;

    // Zeroth-order modified Bessel function of the first kind, by its power series.
    double besselI0 (double y)
    {
        double sum = 1.0;
        double term = 1.0;
        for (int j = 1; j <= 39; ++j)
        {
            const double half = y / (2.0 * j);
            term *= half * half;
            sum += term;
            if (term < 1e-12 * sum)
                break;
        }
        return sum;
    }

    // The window from its centre (entry 0) to its edge (entries windowSteps and windowSteps + 1), so the
    // interpolation below may always read one entry past the one it starts from.
    using KaiserTable = std::array<double, windowSteps + 2>;

    KaiserTable makeKaiserTable()
    {
        KaiserTable table {};
        for (int i = 0; i < windowSteps + 2; ++i)
        {
            const double x = std::min ((double) i / windowSteps, 1.0);
            table[(size_t) i] = besselI0 (kaiserBeta * std::sqrt (1.0 - x * x)) / besselI0OfBeta;
        }
        return table;
    }

    bool sameRate (double a, double b) { return std::abs (a - b) < 0.5; }
} // namespace

juce::AudioBuffer<float> CabBlock::convertRate (const juce::AudioBuffer<float>& input, double sourceRate,
                                                double hostRate)
{
    if (sourceRate <= 0.0 || hostRate <= 0.0 || sameRate (sourceRate, hostRate) || input.getNumChannels() == 0)
        return input;

    const auto table = makeKaiserTable();
    const double ratio = hostRate / sourceRate;
    const double cutoff = std::min (ratio, 1.0) * cutoffMargin; // of the source's Nyquist frequency
    const double halfWidth = zeroCrossings / cutoff;            // in source samples
    const int numIn = input.getNumSamples();
    const int numOut = std::max (1, (int) std::ceil (numIn * ratio));
    const int numChannels = std::min (input.getNumChannels(), 2);

    juce::AudioBuffer<float> output (numChannels, numOut);
    output.clear();
    const float* in[2] = { input.getReadPointer (0), input.getReadPointer (numChannels - 1) };

    // Consecutive taps step the sinc's phase by a constant angle, so its sine follows by rotation
    // instead of one std::sin per tap.
    const double step = juce::MathConstants<double>::pi * cutoff;
    const double cosStep = std::cos (step);
    const double sinStep = std::sin (step);
    std::array<double, 2> sums {};

    for (int j = 0; j < numOut; ++j)
    {
        const double t = j / ratio;
        const int first = std::max (0, (int) std::ceil (t - halfWidth));
        const int last = std::min (numIn - 1, (int) std::floor (t + halfWidth));

        double phase = step * (t - first);
        double sinPhase = std::sin (phase);
        double cosPhase = std::cos (phase);
        sums.fill (0.0);

        for (int k = first; k <= last; ++k)
        {
            const double d = t - k;
            const double sinc = std::abs (phase) < 1e-9 ? 1.0 : sinPhase / phase;
            const double u = std::abs (d) / halfWidth * windowSteps;
            const int i = std::min ((int) u, windowSteps);
            const double window = table[(size_t) i] + (table[(size_t) i + 1] - table[(size_t) i]) * (u - i);
            const double weight = cutoff * sinc * window;

            for (int ch = 0; ch < numChannels; ++ch)
                sums[(size_t) ch] += in[ch][k] * weight;

            const double nextSin = sinPhase * cosStep - cosPhase * sinStep;
            cosPhase = cosPhase * cosStep + sinPhase * sinStep;
            sinPhase = nextSin;
            phase -= step;
        }

        for (int ch = 0; ch < numChannels; ++ch)
            output.setSample (ch, j, (float) sums[(size_t) ch]);
    }
    return output;
}

void CabBlock::prepare (double sampleRate, int maxBlockSize)
{
    {
        const juce::ScopedLock sl (lock);
        hostRate = sampleRate;
    }
    convolution.prepare ({ sampleRate, (juce::uint32) maxBlockSize, 2 });
    prepared = true;
    installForRate (sampleRate);
}

void CabBlock::reset()
{
    convolution.reset();
}

void CabBlock::replaceSource (juce::AudioBuffer<float>&& response, double responseRate)
{
    const juce::ScopedLock sl (lock);
    source = std::move (response);
    sourceRate = responseRate;
    installedRate = 0.0;
    installForRate (hostRate);
}

bool CabBlock::installForRate (double rate)
{
    const juce::ScopedLock sl (lock);
    if (source.getNumSamples() == 0 || sameRate (installedRate, rate))
        return false;

    auto response = convertRate (source, sourceRate, rate);
    installedRate = rate;

    // Swapped under the lock so hand-overs keep the order of the loads; the displaced buffer is freed
    // after the spin lock is released.
    juce::AudioBuffer<float> displaced;
    {
        const juce::SpinLock::ScopedLockType handOverGuard (handOverLock);
        displaced = std::move (handOver);
        handOver = std::move (response);
        handOverRate = rate;
        handOverPending = true;
    }
    return true;
}

void CabBlock::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (! prepared)
        return;

    {
        // Moving the buffer into the convolution's queue allocates nothing; the engine is built on the
        // convolution's own thread and swapped in by a later process call.
        const juce::SpinLock::ScopedTryLockType handOverGuard (handOverLock);
        if (handOverGuard.isLocked() && handOverPending)
        {
            convolution.loadImpulseResponse (std::move (handOver), handOverRate, juce::dsp::Convolution::Stereo::yes,
                                             juce::dsp::Convolution::Trim::yes,
                                             juce::dsp::Convolution::Normalise::yes);
            handOverPending = false;
        }
    }

    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), 2, (size_t) numSamples);
    convolution.process (juce::dsp::ProcessContextReplacing<float> (block));
}
} // namespace rig
