#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <complex>
#include <vector>

namespace blocktest
{
/** A steady sine of `hz` and `amplitude` on both channels, as an input for tailtest::run. */
inline auto stereoTone (double hz, float amplitude, double rate = 48000.0)
{
    return [=] (int i) {
        const auto x = amplitude * (float) std::sin (2.0 * M_PI * hz * i / rate);
        return std::pair<float, float> { x, x };
    };
}

/** One reading of how far a tone lags behind its input: at the window's centre sample, in samples. */
struct DelayReading
{
    int at;
    double samples;
};

/**
    How far channel `channel` of `out` lags behind the input tone sin(2 pi hz n / rate), read every `hop`
    samples from `from` on, each over a Hann window two periods of the tone long (so `rate / hz` should be
    whole); each reading stands at its window's centre, one period after the window's start. The lag is
    unwrapped from reading to reading and lies within half a period of `around` at the first reading; fixed
    filters add their own phase, which cancels when two tracks of the same block are subtracted.
*/
inline std::vector<DelayReading> delayTrack (const juce::AudioBuffer<float>& out, int channel, double hz, double rate,
                                             int from, int hop, double around = 0.0)
{
    const int period = (int) std::lround (rate / hz);
    const double samplesPerRadian = rate / (2.0 * M_PI * hz);
    std::vector<DelayReading> track;
    double previous = 0.0;
    for (int start = from; start + 2 * period <= out.getNumSamples(); start += hop)
    {
        std::complex<double> sum;
        for (int k = 0; k < 2 * period; ++k)
        {
            const int n = start + k;
            const double window = 0.5 - 0.5 * std::cos (M_PI * k / period);
            sum += window * (double) out.getSample (channel, n) * std::polar (1.0, -2.0 * M_PI * hz * n / rate);
        }
        // An undelayed sine has the phasor -j: the lag is the phase it lost from there.
        double lag = (-std::arg (sum) - 0.5 * M_PI) * samplesPerRadian;
        const double reference = track.empty() ? around : previous;
        lag -= std::round ((lag - reference) / period) * period;
        track.push_back ({ start + period, lag });
        previous = lag;
    }
    return track;
}

/** `track` minus `reference`, reading by reading (both read over the same windows). */
inline std::vector<DelayReading> trackDifference (const std::vector<DelayReading>& track,
                                                  const std::vector<DelayReading>& reference)
{
    std::vector<DelayReading> difference;
    for (size_t i = 0; i < std::min (track.size(), reference.size()); ++i)
        difference.push_back ({ track[i].at, track[i].samples - reference[i].samples });
    return difference;
}

/**
    The complex amplitude of the component at `hz` of a track, Hann-windowed so that a slow wander of the
    track does not leak into it.
*/
inline std::complex<double> trackComponent (const std::vector<DelayReading>& track, double hz, double rate)
{
    std::complex<double> sum;
    double weights = 0.0;
    for (size_t i = 0; i < track.size(); ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * M_PI * (double) (i + 1) / (double) (track.size() + 1));
        sum += w * track[i].samples * std::polar (1.0, -2.0 * M_PI * hz * track[i].at / rate);
        weights += w;
    }
    return sum * (2.0 / weights);
}

/** Rate in Hz of a track's swing, from the first and last of its upward crossings of its mean. */
inline double trackRateHz (const std::vector<DelayReading>& track, double rate)
{
    double mean = 0.0;
    for (const auto& r : track)
        mean += r.samples / (double) track.size();
    std::vector<double> crossings;
    for (size_t i = 1; i < track.size(); ++i)
    {
        const double a = track[i - 1].samples - mean, b = track[i].samples - mean;
        if (a < 0.0 && b >= 0.0)
            crossings.push_back (track[i - 1].at + (track[i].at - track[i - 1].at) * a / (a - b));
    }
    if (crossings.size() < 2)
        return 0.0;
    return (double) (crossings.size() - 1) * rate / (crossings.back() - crossings.front());
}
} // namespace blocktest
