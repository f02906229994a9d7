#include "rig/blocks/cabinet/engine/ResponseConvolver.h"

#include "nam/linear.h"
#include "rig/bounded/ResponseFile.h"

#include <array>
#include <cmath>
#include <utility>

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

    // Rates that are not positive give nothing to convert between.
    bool converts (double sourceRate, double hostRate)
    {
        return sourceRate > 0.0 && hostRate > 0.0 && ! sameRate (sourceRate, hostRate);
    }

    using bounded::silentBelow;
    constexpr double normalisedEnergy = 0.125;

    // Both channels play through the partitions the engine gives a response of this length.
    std::unique_ptr<nam::PartitionedConvolution> makeConvolution (const juce::AudioBuffer<float>& response)
    {
        const int length = response.getNumSamples();
        std::vector<std::vector<float>> channels;
        for (int ch = 0; ch < 2; ++ch)
        {
            const float* samples = response.getReadPointer (std::min (ch, response.getNumChannels() - 1));
            channels.emplace_back (samples, samples + length);
        }
        const int* row = nam::linear_dispatch_row (length);
        auto convolution = std::make_unique<nam::PartitionedConvolution>();
        convolution->configure (channels, { { 0, 0, 0 }, { 1, 1, 1 } }, 2, 2, row[2], row[3]);
        return convolution;
    }
} // namespace

juce::AudioBuffer<float> ResponseConvolver::convertRate (const juce::AudioBuffer<float>& input, double sourceRate,
                                                         double hostRate, const nam::StopQuestion& stop)
{
    if (! converts (sourceRate, hostRate) || input.getNumChannels() == 0)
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
        // A few milliseconds of work between two questions, whatever the ratio.
        if (j % 2048 == 0 && stop.stopRequested())
            return {};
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

juce::AudioBuffer<float> ResponseConvolver::responseToPlay (const juce::AudioBuffer<float>& source,
                                                            double sourceRate, double hostRate,
                                                            const nam::StopQuestion& stop)
{
    // The louder channel's energy is taken from the file's own samples: a conversion keeps the waveform, so it
    // scales the energy with the response's length, and a response normalised after it would play 3 dB louder
    // at 96 kHz than at 48. The converted response's gain grows with its length as well, which the rate ratio
    // takes back, so the response sounds at one level at every host rate.
    double loudest = 0.0;
    for (int ch = 0; ch < source.getNumChannels(); ++ch)
    {
        const float* samples = source.getReadPointer (ch);
        double energy = 0.0;
        for (int i = 0; i < source.getNumSamples(); ++i)
            energy += (double) samples[i] * samples[i];
        loudest = std::max (loudest, energy);
    }
    const double lengthRatio = converts (sourceRate, hostRate) ? hostRate / sourceRate : 1.0;

    const auto response = convertRate (source, sourceRate, hostRate, stop);
    if (response.getNumChannels() == 0 && source.getNumChannels() > 0)
        return {}; // stopped
    const int channels = response.getNumChannels();
    int first = response.getNumSamples(), last = -1;
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* samples = response.getReadPointer (ch);
        for (int i = 0; i < response.getNumSamples(); ++i)
        {
            if (std::abs (samples[i]) >= silentBelow)
            {
                first = std::min (first, i);
                last = std::max (last, i);
            }
        }
    }
    if (last < first || loudest <= 0.0)
    {
        juce::AudioBuffer<float> silence (std::max (channels, 1), 1);
        silence.clear();
        return silence;
    }

    juce::AudioBuffer<float> trimmed (channels, last - first + 1);
    const auto scale = (float) (normalisedEnergy / (std::sqrt (loudest) * lengthRatio));
    for (int ch = 0; ch < channels; ++ch)
    {
        trimmed.copyFrom (ch, 0, response, ch, first, trimmed.getNumSamples());
        trimmed.applyGain (ch, 0, trimmed.getNumSamples(), scale);
    }
    return trimmed;
}

void ResponseConvolver::prepare (double sampleRate, int maxBlockSize)
{
    // Not under the response lock: a loader thread holds it for as long as a conversion takes.
    hostRate.store (sampleRate);

    fadeIn.resize ((size_t) std::max (1, juce::roundToInt (sampleRate * fadeSeconds)));
    for (size_t i = 0; i < fadeIn.size(); ++i)
        fadeIn[i] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * ((double) i + 0.5)
                                                   / (double) fadeIn.size()));
    for (auto& scratch : fadeScratch)
        scratch.assign ((size_t) std::max (1, maxBlockSize), 0.0f);

    prepared = true;

    // Nothing plays during prepare, so a waiting response is taken here and starts without a fade, and
    // whatever the audio thread was done with is freed.
    std::unique_ptr<nam::PartitionedConvolution> replaced, done;
    {
        const juce::SpinLock::ScopedLockType handOverGuard (handOverLock);
        if (waiting != nullptr)
            replaced = std::exchange (convolution, std::move (waiting));
        done = std::move (retired);
    }
    fadingOut.reset();
    fadePosition = fadeLength();
}

void ResponseConvolver::reset()
{
    if (convolution != nullptr)
        convolution->reset();
    fadePosition = fadeLength();
}

bool ResponseConvolver::replaceSource (juce::AudioBuffer<float>&& response, double responseRate, const nam::StopQuestion& stop,
                                       const std::function<void()>& alongside)
{
    const juce::ScopedLock sl (lock);
    const double rate = hostRate.load();
    const auto played = responseToPlay (response, responseRate, rate, stop);
    if (played.getNumChannels() == 0)
        return false;
    source = std::move (response);
    sourceRate = responseRate;
    handOver (makeConvolution (played), rate);
    if (alongside)
        alongside();
    return true;
}

bool ResponseConvolver::installForRate (double rate, const nam::StopQuestion& stop)
{
    const juce::ScopedLock sl (lock);
    if (source.getNumSamples() == 0 || sameRate (installedRate, rate))
        return false;

    const auto played = responseToPlay (source, sourceRate, rate, stop);
    if (played.getNumChannels() == 0)
        return false;
    handOver (makeConvolution (played), rate);
    return true;
}

void ResponseConvolver::handOver (std::unique_ptr<nam::PartitionedConvolution> response, double rate)
{
    installedRate = rate;
    // Swapped under the lock so hand-overs keep the order of the loads; the displaced convolutions are freed
    // after the spin lock is released.
    std::unique_ptr<nam::PartitionedConvolution> displaced, displacedRetired;
    {
        const juce::SpinLock::ScopedLockType handOverGuard (handOverLock);
        displaced = std::move (waiting);
        displacedRetired = std::move (retired);
        waiting = std::move (response);
    }
}

void ResponseConvolver::takeHandOver() noexcept
{
    // Pointer swaps only: nothing is allocated or freed here. The slot for finished convolutions is empty
    // whenever one waits in the hand-over, as the install that put it there emptied the slot; the check
    // keeps the audio thread from ever dropping one.
    const juce::SpinLock::ScopedTryLockType handOverGuard (handOverLock);
    if (! handOverGuard.isLocked() || waiting == nullptr || retired != nullptr)
        return;
    retired = std::move (fadingOut);
    fadingOut = std::exchange (convolution, std::move (waiting));
    fadePosition = fadingOut != nullptr ? 0 : fadeLength();
}

void ResponseConvolver::crossfade (float* const* channels, int numSamples) noexcept
{
    const int chunk = (int) fadeScratch[0].size();
    for (int offset = 0; offset < numSamples; offset += chunk)
    {
        const int frames = std::min (chunk, numSamples - offset);
        float* const now[2] = { channels[0] + offset, channels[1] + offset };
        float* const old[2] = { fadeScratch[0].data(), fadeScratch[1].data() };

        // The old convolution reads the input before the new one overwrites it.
        fadingOut->process (now, old, frames);
        convolution->process (now, now, frames);

        const float* gains = fadeIn.data() + fadePosition;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < frames; ++i)
                now[ch][i] = old[ch][i] + gains[i] * (now[ch][i] - old[ch][i]);
        fadePosition += frames;
    }
}

void ResponseConvolver::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (! prepared)
        return;
    if (fadePosition >= fadeLength())
        takeHandOver();
    if (convolution == nullptr || numSamples <= 0)
        return;

    auto* const* channels = buffer.getArrayOfWritePointers();
    const int faded = std::min (numSamples, fadeLength() - fadePosition);
    if (faded > 0)
        crossfade (channels, faded);
    if (faded < numSamples)
    {
        float* const rest[2] = { channels[0] + faded, channels[1] + faded };
        convolution->process (rest, rest, numSamples - faded);
    }
}
} // namespace rig
