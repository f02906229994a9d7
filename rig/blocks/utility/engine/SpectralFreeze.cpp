#include "rig/blocks/utility/engine/SpectralFreeze.h"

#include <algorithm>
#include <cmath>

namespace rig
{
namespace
{
    constexpr double twoPi = 6.283185307179586;
    // Bins measured per analysis job: a few tens of microseconds of arc tangents, less than a transform.
    constexpr int binsPerJob = 4096;
    // The Hann window, applied twice over four overlapping frames, sums to 1.5.
    constexpr float overlapGain = 2.0f / 3.0f;
    // 2 pi as the float the phases wrap by.
    constexpr double turn = (double) 6.2831853f;
} // namespace

void SpectralFreeze::prepare (double sampleRate, bool staggered)
{
    order = sampleRate > 60000.0 ? 14 : 13;
    fftSize = 1 << order;
    hop = fftSize / 4;
    bins = fftSize / 2 + 1;
    fft = std::make_unique<juce::dsp::FFT> (order);

    window.resize ((size_t) fftSize);
    for (int n = 0; n < fftSize; ++n)
        window[(size_t) n] = 0.5f - 0.5f * std::cos (6.2831853f * (float) n / (float) fftSize);

    int inputLength = 1;
    while (inputLength < fftSize + hop + 8)
        inputLength <<= 1;
    input.assign ((size_t) inputLength, 0.0f);
    inputMask = inputLength - 1;
    work.assign ((size_t) (2 * fftSize), 0.0f);
    output.assign ((size_t) (2 * fftSize), 0.0f);
    for (auto* v : { &magnitudes, &phaseStep, &phase, &scratch, &newMagnitudes, &newPhaseStep, &newPhase, &phasePrev })
        v->assign ((size_t) bins, 0.0f);
    peakOf.assign ((size_t) bins, -1);

    frames.assign ((size_t) (fftSize + hop), 0.0f);
    analysisWork.assign ((size_t) (2 * fftSize), 0.0f);
    chunks = (bins + binsPerJob - 1) / binsPerJob;
    // Two transforms, the bins of both frames and the finish, evenly from a sixteenth to seven sixteenths of
    // the hop: the synthesis at the boundary and a staggered partner's at mid-hop stay a sixteenth away.
    jobs = 2 + 2 * chunks + 1;
    firstJobPlace = hop / 16;
    jobSpacing = std::max (1, (hop * 6 / 16) / jobs);
    firstHopCount = staggered ? hop / 2 : 0;
    reset();
}

void SpectralFreeze::reset() noexcept
{
    std::fill (input.begin(), input.end(), 0.0f);
    std::fill (output.begin(), output.end(), 0.0f);
    std::fill (magnitudes.begin(), magnitudes.end(), 0.0f);
    inputWrite = outputRead = 0;
    hopCount = firstHopCount;
    captured = false;
    analysing = false;
}

void SpectralFreeze::capture() noexcept
{
    const int length = (int) frames.size();
    for (int i = 0; i < length; ++i)
        frames[(size_t) i] = input[(size_t) ((inputWrite - length + i) & inputMask)];
    // A press during the job places waits for the next hop's: the jobs always run in one hop, in order.
    analysing = true;
    nextJob = -1;
}

void SpectralFreeze::transformFrame (int frame) noexcept
{
    // The older frame ends a hop before the newest sample, the newer one at it.
    const float* const source = frames.data() + frame * hop;
    for (int n = 0; n < fftSize; ++n)
        analysisWork[(size_t) n] = source[n] * window[(size_t) n];
    std::fill (analysisWork.begin() + fftSize, analysisWork.end(), 0.0f);
    fft->performRealOnlyForwardTransform (analysisWork.data(), true);
}

void SpectralFreeze::measureBins (int frame, int from, int to) noexcept
{
    auto& destination = frame == 0 ? phasePrev : newPhase;
    for (int k = from; k < to; ++k)
    {
        const float re = analysisWork[(size_t) (2 * k)], im = analysisWork[(size_t) (2 * k + 1)];
        destination[(size_t) k] = std::atan2 (im, re);
        if (frame == 1)
            newMagnitudes[(size_t) k] = std::sqrt (re * re + im * im);
    }
}

void SpectralFreeze::finishSnapshot() noexcept
{
    const double binStep = twoPi * hop / fftSize;
    for (int k = 0; k < bins; ++k)
    {
        // How far the bin turned beyond its centre frequency, brought into (-pi, pi]: its true frequency.
        double d = (double) newPhase[(size_t) k] - (double) phasePrev[(size_t) k] - k * binStep;
        d -= twoPi * std::round (d / twoPi);
        newPhaseStep[(size_t) k] = (float) (k * binStep + d);
    }

    const float threshold = 1e-4f * *std::max_element (newMagnitudes.begin(), newMagnitudes.end());
    std::fill (peakOf.begin(), peakOf.end(), -1);
    int previousPeak = -1;
    for (int k = 1; k + 1 < bins; ++k)
    {
        const float m = newMagnitudes[(size_t) k];
        if (! (m > newMagnitudes[(size_t) k - 1] && m >= newMagnitudes[(size_t) k + 1] && m > threshold))
            continue;
        // A peak's region starts at the quietest bin since the previous peak.
        int start = 0;
        if (previousPeak >= 0)
        {
            start = previousPeak;
            for (int j = previousPeak + 1; j <= k; ++j)
                if (newMagnitudes[(size_t) j] < newMagnitudes[(size_t) start])
                    start = j;
        }
        std::fill (peakOf.begin() + start, peakOf.begin() + k + 1, k);
        previousPeak = k;
    }
    if (previousPeak >= 0)
        std::fill (peakOf.begin() + previousPeak, peakOf.end(), previousPeak);

    std::copy (newPhaseStep.begin(), newPhaseStep.end(), scratch.begin());
    for (int k = 0; k < bins; ++k)
        if (const int peak = peakOf[(size_t) k]; peak >= 0)
            newPhaseStep[(size_t) k] = scratch[(size_t) peak];

    // Swapping hands the new spectrum over without copying; the old arrays take the next snapshot.
    std::swap (magnitudes, newMagnitudes);
    std::swap (phase, newPhase);
    std::swap (phaseStep, newPhaseStep);
    captured = true;
}

bool SpectralFreeze::analysisStep() noexcept
{
    if (! analysing)
        return false;
    const int job = std::max (nextJob, 0);
    nextJob = job + 1;
    if (job == 0 || job == chunks + 1)
    {
        transformFrame (job == 0 ? 0 : 1);
    }
    else if (job <= 2 * chunks + 1)
    {
        const int frame = job <= chunks ? 0 : 1;
        const int chunk = frame == 0 ? job - 1 : job - chunks - 2;
        measureBins (frame, chunk * binsPerJob, std::min (bins, (chunk + 1) * binsPerJob));
    }
    else
    {
        finishSnapshot();
        analysing = false;
    }
    return analysing;
}

void SpectralFreeze::synthesise() noexcept
{
    for (int k = 0; k < bins; ++k)
    {
        float& p = phase[(size_t) k];
        p += phaseStep[(size_t) k];
        // The IEEE remainder modulo 2 pi, by rounding to the nearest turn in double: the library's remainder
        // works bit by bit and costs more than the rest of the bin.
        if (p > 1000.0f || p < -1000.0f)
            p = (float) ((double) p - turn * std::nearbyint ((double) p / turn));
        work[(size_t) (2 * k)] = magnitudes[(size_t) k] * std::cos (p);
        work[(size_t) (2 * k + 1)] = magnitudes[(size_t) k] * std::sin (p);
    }
    fft->performRealOnlyInverseTransform (work.data());
    const int ringMask = 2 * fftSize - 1;
    for (int n = 0; n < fftSize; ++n)
        output[(size_t) ((outputRead + n) & ringMask)] += work[(size_t) n] * window[(size_t) n] * overlapGain;
}

float SpectralFreeze::step (float x) noexcept
{
    input[(size_t) inputWrite] = x;
    inputWrite = (inputWrite + 1) & inputMask;

    const float y = output[(size_t) outputRead];
    output[(size_t) outputRead] = 0.0f;
    outputRead = (outputRead + 1) & (2 * fftSize - 1);

    if (analysing)
    {
        const int place = hopCount - firstJobPlace;
        if (place >= 0 && place % jobSpacing == 0 && place / jobSpacing < jobs && (nextJob >= 0 || place == 0))
            analysisStep();
    }
    if (++hopCount == hop)
    {
        hopCount = 0;
        if (captured)
            synthesise();
    }
    return y;
}
} // namespace rig
