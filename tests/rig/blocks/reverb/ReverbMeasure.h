#pragma once

#include "rig/dsp/Biquad.h"

#include <cmath>
#include <complex>
#include <vector>

// What the reverb tests read off an output: how fast a band dies away and how much of a band sounds.
namespace reverbtest
{
/** One channel of a rendering, from `from` on. */
template <typename Buffer>
std::vector<float> channelOf (const Buffer& buffer, int channel, int from = 0)
{
    const float* samples = buffer.getReadPointer (channel);
    return { samples + from, samples + buffer.getNumSamples() };
}

/** T60 from the backward-integrated energy of `response` band-passed at `hz`, fitted from -5 dB to -35 dB. */
inline double reverberationSeconds (const std::vector<float>& response, double hz, double rate)
{
    rig::Biquad band;
    band.setCoefficients (rig::cookbook::bandPass (rate, hz, 1.4));
    std::vector<double> energy (response.size());
    for (size_t n = 0; n < response.size(); ++n)
    {
        const double y = band.process (response[n]);
        energy[n] = y * y;
    }
    for (size_t n = energy.size() - 1; n > 0; --n)
        energy[n - 1] += energy[n];
    const auto timeAt = [&] (double db) {
        size_t n = 0;
        while (n < energy.size() && 10.0 * std::log10 (energy[n] / energy[0]) > db)
            ++n;
        return (double) n / rate;
    };
    return 60.0 / (30.0 / (timeAt (-35.0) - timeAt (-5.0)));
}

/** The power of `x`'s spectrum averaged over 41 frequencies from `lowHz` to `highHz`, in dB. With the whole of an
    impulse response in `x`, the ratio of two such figures is the ratio of the two systems' gains in that band. */
inline double bandPowerDb (const std::vector<float>& x, double lowHz, double highHz, double rate)
{
    double power = 0.0;
    constexpr int points = 41;
    for (int k = 0; k < points; ++k)
    {
        const double hz = lowHz + (highHz - lowHz) * k / (points - 1);
        const std::complex<double> turn = std::polar (1.0, -2.0 * M_PI * hz / rate);
        std::complex<double> phasor = 1.0, sum;
        for (const float sample : x)
        {
            sum += (double) sample * phasor;
            phasor *= turn;
        }
        power += std::norm (sum);
    }
    return 10.0 * std::log10 (power / points);
}

/** `bandPowerDb` within 2 % either side of `hz`. */
inline double powerAroundDb (const std::vector<float>& x, double hz, double rate)
{
    return bandPowerDb (x, 0.98 * hz, 1.02 * hz, rate);
}
} // namespace reverbtest
