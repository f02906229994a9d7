#include "rig/dsp/Tuner.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace rig
{
namespace
{
constexpr double decimatedRateTarget = 12000.0;
constexpr int unsupportedFactor = 22; // about 258 kHz and above
constexpr float silenceRms = 0.003f;
constexpr float attackRms = 0.01f;
constexpr float attackRise = 1.6f;
constexpr int attackHoldOff = 2;
constexpr double highestHz = 1400.0;
constexpr double lowestHz = 27.0;
constexpr float pitchThreshold = 0.12f;
constexpr double multipleMargin = 0.1;
// Before a note's onset the frame holds at most this share of the power after it.
constexpr double onsetPowerRatio = 0.01;
constexpr int shortestFineFrame = 257;
constexpr int maxReach = 2 * (unsupportedFactor + 1);

double parabolicShift (double left, double centre, double right)
{
    const double den = 2.0 * (left - 2.0 * centre + right);
    if (std::abs (den) <= 1e-12)
        return 0.0;
    // A minimum that is not a dip (one neighbour lower) puts the vertex far away: stay between the neighbours.
    return std::clamp ((left - right) / den, -1.0, 1.0);
}

/** The sum of weight(i) (a[i] - b[i])^2 in double; four running sums keep the adds from waiting on each
    other. */
template <typename Weight>
double squaredDistance (const float* a, const float* b, int count, Weight&& weight)
{
    double sums[4] {};
    int i = 0;
    for (; i + 4 <= count; i += 4)
        for (int k = 0; k < 4; ++k)
        {
            const double delta = (double) a[i + k] - b[i + k];
            sums[k] += weight (i + k) * (delta * delta);
        }
    for (; i < count; ++i)
    {
        const double delta = (double) a[i] - b[i];
        sums[0] += weight (i) * (delta * delta);
    }
    return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

double squaredDistance (const float* a, const float* b, int count)
{
    return squaredDistance (a, b, count, [] (int) { return 1.0; });
}

bool isUsableHz (double hz)
{
    return std::isfinite (hz) && hz > 0.0;
}
} // namespace

Tuner::Tuner() : ring (std::make_unique<std::atomic<float>[]> ((size_t) ringSize)) {}

void Tuner::write (const float* left, const float* right, int numSamples) noexcept
{
    int position = writeIndex.load (std::memory_order_relaxed);
    for (int i = 0; i < numSamples; ++i)
    {
        ring[(size_t) position].store ((left[i] + right[i]) * 0.5f, std::memory_order_relaxed);
        position = (position + 1) & (ringSize - 1);
    }
    writeIndex.store (position, std::memory_order_release);
}

void Tuner::prepare (double newSampleRate)
{
    sampleRate.store (newSampleRate);
    for (int i = 0; i < ringSize; ++i)
        ring[(size_t) i].store (0.0f, std::memory_order_relaxed);
    writeIndex.store (0);
    smoothedHz = 0.0f;
    lastLevel = 0.0f;
    holdOff = 0;
    historyCount = 0;
    lastReading = {};
}

juce::String Tuner::noteName (int note)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return names[((note % 12) + 12) % 12];
}

Tuner::Reading Tuner::analyse (float reference)
{
    const double rate = sampleRate.load();
    const int factor = std::max (1, (int) std::lround (rate / decimatedRateTarget));
    if (factor >= unsupportedFactor || ! (rate > 0.0))
        return {};

    const int frameLength = factor * decimatedLength;
    frame.resize ((size_t) frameLength);
    const int newest = writeIndex.load (std::memory_order_acquire);
    for (int i = 0; i < frameLength; ++i)
        frame[(size_t) i] = ring[(size_t) ((newest - frameLength + i) & (ringSize - 1))].load (std::memory_order_relaxed);

    double sumOfSquares = 0.0;
    for (const float x : frame)
        sumOfSquares += (double) x * x;
    const float rms = (float) std::sqrt (sumOfSquares / frameLength);

    if (! (rms >= silenceRms))
    {
        smoothedHz = 0.0f;
        historyCount = 0;
        lastLevel = rms;
        lastReading = {};
        return { false, 0.0f, 0, 0.0f, rms };
    }

    if (rms > attackRms && rms > attackRise * lastLevel)
    {
        holdOff = attackHoldOff;
        historyCount = 0;
    }
    lastLevel = rms;

    // The first calls of a new note see a frame that is mostly the note before it.
    if (holdOff > 0)
    {
        --holdOff;
        auto held = lastReading;
        held.level = rms;
        return held;
    }

    const Reading noPitch { false, 0.0f, 0, 0.0f, rms };
    const double decimatedRate = rate / factor;
    decimate (factor);
    const int onset = onsetOf (decimatedRate);
    const double coarseLag = coarsePeriod (onset, decimatedRate);
    if (coarseLag <= 0.0)
        return noPitch;

    const double hz = refine (coarseLag, factor, rate, onset * factor);
    if (! isUsableHz (hz))
        return noPitch;

    const float shown = steady ((float) hz);
    const float semitones = 12.0f * std::log2 (shown / reference) + 69.0f;
    if (! std::isfinite (semitones))
        return noPitch;
    const int note = (int) std::lround (semitones);
    lastReading = { true, shown, note, (semitones - (float) note) * 100.0f, rms };
    return lastReading;
}

void Tuner::decimate (int factor)
{
    decimated.resize ((size_t) decimatedLength);
    for (int k = 0; k < decimatedLength; ++k)
    {
        float sum = 0.0f;
        for (int j = 0; j < factor; ++j)
            sum += frame[(size_t) (k * factor + j)];
        decimated[(size_t) k] = sum / (float) factor;
    }
}

int Tuner::onsetOf (double decimatedRate)
{
    // Power is compared over one period of the lowest pitch, so zero crossings never look like quiet.
    const int span = (int) (decimatedRate / lowestHz);
    energy.resize ((size_t) decimatedLength + 1);
    energy[0] = 0.0;
    for (int k = 0; k < decimatedLength; ++k)
        energy[(size_t) k + 1] = energy[(size_t) k] + (double) decimated[(size_t) k] * decimated[(size_t) k];

    for (int k = decimatedLength - 1; k >= span; --k)
    {
        const int end = std::min (decimatedLength, k + span);
        const double before = (energy[(size_t) k] - energy[(size_t) (k - span)]) / span;
        const double after = (energy[(size_t) end] - energy[(size_t) k]) / (end - k);
        if (before < onsetPowerRatio * after)
            return k;
    }
    return 0;
}

double Tuner::coarsePeriod (int onset, double decimatedRate)
{
    const double minLag = decimatedRate / highestHz;
    const int available = decimatedLength - onset;
    const int maxLag = std::min ({ (int) (decimatedRate / lowestHz), decimatedLength / 2, available / 2 });
    const int firstLag = (int) minLag >= 3 ? (int) minLag : 2;
    int lag = firstLag;
    if (lag + 1 >= maxLag)
        return 0.0;
    difference.resize ((size_t) maxLag + 1);

    const int span = available - maxLag;
    const float* d = decimated.data() + onset;
    for (int tau = 1; tau <= maxLag; ++tau)
        difference[(size_t) tau] = (float) squaredDistance (d, d + tau, span);

    // Cumulative mean normalised difference, in place.
    difference[0] = 1.0f;
    double running = 0.0;
    for (int tau = 1; tau <= maxLag; ++tau)
    {
        running += difference[(size_t) tau];
        difference[(size_t) tau] = running > 0.0 ? (float) (difference[(size_t) tau] * tau / running) : 1.0f;
    }

    for (; lag < maxLag; ++lag)
        if (const auto chosen = dipAt (lag); chosen.found && chosen.depth < pitchThreshold)
        {
            // On a shallow, distorted note every multiple of the period dips about as deep, and the sampled
            // depths decide by chance: a dip at a half, a third or a quarter of the lag that is about as deep
            // is the period.
            for (int divisor = 4; divisor >= 2; --divisor)
            {
                const int shorter = (int) std::lround ((double) lag / divisor);
                for (int candidate = std::max (shorter - 1, firstLag); candidate <= shorter + 1; ++candidate)
                    if (const auto dip = dipAt (candidate); dip.found && dip.depth < chosen.depth + multipleMargin)
                        return dip.lag;
            }
            return chosen.lag;
        }
    return 0.0;
}

Tuner::Dip Tuner::dipAt (int lag) const
{
    // A dip counts by the depth of the parabola through it: a narrow dip of a bright note can fall between
    // two lags, leaving its sampled depth well above its true one.
    const double a = difference[(size_t) lag - 1], b = difference[(size_t) lag], c = difference[(size_t) lag + 1];
    if (b > a || b > c)
        return {};
    const double shift = parabolicShift (a, b, c);
    return { true, lag + shift, b - 0.25 * (a - c) * shift };
}

double Tuner::refine (double coarseLag, int factor, double rate, int onset)
{
    const int frameLength = (int) frame.size();
    const int period = (int) std::lround (coarseLag * factor);
    // The coarse period can be off by more than a decimated sample on low, inharmonic strings.
    const int reach = 2 * (factor + 2);
    const int settle = onset + period;
    const int length = frameLength - settle - period - reach - 1;
    const int firstLag = period - reach;
    if (length < shortestFineFrame || firstLag <= 2)
        return 0.0;

    // One period of the coarse pitch's cosine, slid along the signal: it passes the fundamental and nulls
    // DC and every harmonic, and it has settled one period after the onset, so nothing of its own start-up
    // leans on the period found below.
    filtered.assign ((size_t) frameLength, 0.0f);
    const double omega = juce::MathConstants<double>::twoPi / (coarseLag * factor);
    const std::complex<double> step (std::cos (omega), -std::sin (omega));
    const std::complex<double> periodBack (std::cos (omega * period), std::sin (omega * period));
    std::complex<double> phasor (1.0, 0.0), bin (0.0, 0.0);
    for (int i = onset; i < frameLength; ++i)
    {
        bin += (double) frame[(size_t) i] * phasor;
        if (i - period >= onset)
            bin -= (double) frame[(size_t) (i - period)] * (phasor * periodBack);
        filtered[(size_t) i] = (float) (std::conj (phasor) * bin).real();
        phasor *= step;
    }

    window.resize ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        const double s = std::sin ((i + 0.5) * juce::MathConstants<double>::pi / length);
        window[(size_t) i] = s * s;
    }

    const int numLags = 2 * reach + 1;
    std::array<double, 2 * maxReach + 1> error {};
    const float* x = filtered.data() + settle;
    int best = 0;
    for (int k = 0; k < numLags; ++k)
    {
        const double sum = squaredDistance (x, x + firstLag + k, length, [this] (int i) { return window[(size_t) i]; });
        error[(size_t) k] = sum;
        if (sum < error[(size_t) best])
            best = k;
    }

    // A best lag at either end means the period lies outside the search: the coarse one is not to be trusted.
    if (best == 0 || best == numLags - 1)
        return 0.0;
    return rate / (firstLag + best + parabolicShift (error[(size_t) best - 1], error[(size_t) best], error[(size_t) best + 1]));
}

float Tuner::steady (float hz)
{
    if (historyCount == historyLength)
        std::rotate (history.begin(), history.begin() + 1, history.end());
    else
        ++historyCount;
    history[(size_t) historyCount - 1] = hz;

    // The upper middle of the entries, for an even count too.
    auto sorted = history;
    const auto middle = sorted.begin() + historyCount / 2;
    std::nth_element (sorted.begin(), middle, sorted.begin() + historyCount);
    float shown = *middle;

    if (smoothedHz > 0.0f)
    {
        const float cents = std::abs (1200.0f * std::log2 (shown / smoothedHz));
        if (cents <= 30.0f)
            shown = smoothedHz + (shown - smoothedHz) * (cents < 2.0f ? 0.3f : 0.6f);
    }
    smoothedHz = shown;
    return shown;
}
} // namespace rig
