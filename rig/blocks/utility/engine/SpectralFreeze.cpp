#include "rig/blocks/utility/engine/SpectralFreeze.h"

#include <algorithm>
#include <cmath>

namespace rig
{
namespace
{
    // Bins per analysis job (an arc tangent each, or a phase advance): about a transform step's few microseconds.
    constexpr int binsPerJob = 512;
    // The units of a frame's build: a run of bins' phases (a sine and a cosine each), or a run of the inverse
    // transform's butterflies; a few microseconds each. The analysis's forward transforms take the same runs.
    constexpr int binsPerBuildUnit = 128;
    constexpr int butterfliesPerStep = 1024;
    // The Hann window, applied twice over four overlapping frames, sums to 1.5.
    constexpr float overlapGain = 2.0f / 3.0f;
    // 2 pi as the float the phases wrap by.
    constexpr double floatTurn = (double) 6.2831853f;
} // namespace

void SpectralFreeze::prepare (double sampleRate, bool staggered)
{
    order = sampleRate > 60000.0 ? 14 : 13;
    fftSize = 1 << order;
    hop = fftSize / 4;
    bins = fftSize / 2 + 1;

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
    fft.prepare (order, butterfliesPerStep);
    chunks = (bins + binsPerJob - 1) / binsPerJob;
    // For each frame its windowing, its transform's steps and its bins; then the phase advances and the
    // peak locking; evenly from a sixteenth of the hop up to mid-hop: the new spectrum is in place when the
    // hop's frame starts building there.
    frameJobs = 1 + fft.forwardSteps() + chunks;
    jobs = 2 * frameJobs + chunks + 1;
    firstJobPlace = hop / 16;
    jobSpan = hop / 2 - firstJobPlace;
    firstHopCount = staggered ? hop / 2 : 0;

    // The build runs from mid-hop, after the last analysis job, to a sixteenth before the boundary.
    phaseUnits = (bins + binsPerBuildUnit - 1) / binsPerBuildUnit;
    buildUnits = phaseUnits + fft.inverseSteps();
    buildStart = hop / 2;
    buildSpan = hop * 7 / 16;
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
    building = frameReady = false;
}

void SpectralFreeze::capture() noexcept
{
    // In the two runs either side of the ring's end: the copy is the one cost the press's own buffer carries.
    const int length = (int) frames.size();
    const int start = (inputWrite - length) & inputMask;
    const int beforeEnd = std::min (length, inputMask + 1 - start);
    std::copy (input.begin() + start, input.begin() + start + beforeEnd, frames.begin());
    std::copy (input.begin(), input.begin() + (length - beforeEnd), frames.begin() + beforeEnd);
    // A press during the job places waits for the next hop's: the jobs always run in one hop, in order.
    analysing = true;
    nextJob = -1;
}

void SpectralFreeze::windowFrame (int frame) noexcept
{
    // The older frame ends a hop before the newest sample, the newer one at it.
    const float* const source = frames.data() + frame * hop;
    for (int n = 0; n < fftSize; ++n)
        analysisWork[(size_t) n] = source[n] * window[(size_t) n];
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

void SpectralFreeze::measurePhaseSteps (int from, int to) noexcept
{
    constexpr double twoPi = 6.283185307179586;
    const double binStep = twoPi * hop / fftSize;
    for (int k = from; k < to; ++k)
    {
        // How far the bin turned beyond its centre frequency, brought into (-pi, pi]: its true frequency.
        double d = (double) newPhase[(size_t) k] - (double) phasePrev[(size_t) k] - k * binStep;
        d -= twoPi * std::round (d / twoPi);
        newPhaseStep[(size_t) k] = (float) (k * binStep + d);
    }
}

void SpectralFreeze::lockPeaksAndHandOver() noexcept
{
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
    const auto chunkBegin = [] (int chunk) { return chunk * binsPerJob; };
    const auto chunkEnd = [this] (int chunk) { return std::min (bins, (chunk + 1) * binsPerJob); };
    if (job < 2 * frameJobs)
    {
        const int frame = job / frameJobs, unit = job % frameJobs;
        if (unit == 0)
            windowFrame (frame);
        else if (unit <= fft.forwardSteps())
            fft.forwardStep (analysisWork.data(), unit - 1);
        else
        {
            const int chunk = unit - 1 - fft.forwardSteps();
            measureBins (frame, chunkBegin (chunk), chunkEnd (chunk));
        }
    }
    else if (const int chunk = job - 2 * frameJobs; chunk < chunks)
    {
        measurePhaseSteps (chunkBegin (chunk), chunkEnd (chunk));
    }
    else
    {
        lockPeaksAndHandOver();
        analysing = false;
    }
    return analysing;
}

void SpectralFreeze::advancePhases (int from, int to) noexcept
{
    for (int k = from; k < to; ++k)
    {
        float& p = phase[(size_t) k];
        p += phaseStep[(size_t) k];
        // The IEEE remainder modulo 2 pi, by rounding to the nearest turn in double: the library's remainder
        // works bit by bit and costs more than the rest of the bin.
        if (p > 1000.0f || p < -1000.0f)
            p = (float) ((double) p - floatTurn * std::nearbyint ((double) p / floatTurn));
        work[(size_t) (2 * k)] = magnitudes[(size_t) k] * std::cos (p);
        work[(size_t) (2 * k + 1)] = magnitudes[(size_t) k] * std::sin (p);
    }
}

int SpectralFreeze::jobPlace (int job) const noexcept
{
    return firstJobPlace + (int) ((long long) job * jobSpan / jobs);
}

int SpectralFreeze::buildPlace (int unit) const noexcept
{
    return buildStart + (int) ((long long) unit * buildSpan / buildUnits);
}

void SpectralFreeze::buildStep() noexcept
{
    if (nextUnit < phaseUnits)
        advancePhases (nextUnit * binsPerBuildUnit, std::min (bins, (nextUnit + 1) * binsPerBuildUnit));
    else
        fft.inverseStep (work.data(), nextUnit - phaseUnits);
    if (++nextUnit == buildUnits)
    {
        building = false;
        frameReady = true;
    }
}

void SpectralFreeze::overlapAdd() noexcept
{
    // In the two runs either side of the ring's end, so that the loops vectorise.
    const int beforeEnd = std::min (fftSize, 2 * fftSize - outputRead);
    float* const tail = output.data() + outputRead;
    for (int n = 0; n < beforeEnd; ++n)
        tail[n] += work[(size_t) n] * window[(size_t) n] * overlapGain;
    for (int n = beforeEnd; n < fftSize; ++n)
        output[(size_t) (n - beforeEnd)] += work[(size_t) n] * window[(size_t) n] * overlapGain;
}

float SpectralFreeze::step (float x) noexcept
{
    input[(size_t) inputWrite] = x;
    inputWrite = (inputWrite + 1) & inputMask;

    const float y = output[(size_t) outputRead];
    output[(size_t) outputRead] = 0.0f;
    outputRead = (outputRead + 1) & (2 * fftSize - 1);

    // A press waits for the first job place of a hop: the jobs always run in one hop, in order.
    if (analysing && (nextJob >= 0 || hopCount == firstJobPlace))
        while (analysing && hopCount >= jobPlace (std::max (nextJob, 0)))
            analysisStep();
    // A snapshot taken over in this hop's first half is already in place when the build starts.
    if (hopCount == buildStart && captured)
    {
        building = true;
        nextUnit = 0;
    }
    while (building && buildPlace (nextUnit) <= hopCount)
        buildStep();
    if (++hopCount == hop)
    {
        hopCount = 0;
        if (frameReady)
            overlapAdd();
        frameReady = false;
    }
    return y;
}
} // namespace rig
