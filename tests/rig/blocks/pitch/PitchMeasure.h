#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace pitchtest
{
/** Magnitude of the Hann-windowed component of `x` at `hz`. */
inline double componentAt (const std::vector<float>& x, double hz, double rate)
{
    std::complex<double> sum;
    const double n = (double) x.size();
    const std::complex<double> turn = std::polar (1.0, -2.0 * M_PI * hz / rate);
    std::complex<double> phasor = 1.0;
    for (size_t i = 0; i < x.size(); ++i, phasor *= turn)
        sum += (double) x[i] * (0.5 - 0.5 * std::cos (2.0 * M_PI * (double) i / n)) * phasor;
    return std::abs (sum);
}

/** The strongest frequency of `x` between `lowHz` and `highHz`: a scan in 1 % steps, refined in 0.02 % steps. */
inline double dominantHz (const std::vector<float>& x, double rate, double lowHz = 50.0, double highHz = 2000.0)
{
    double best = lowHz, bestLevel = -1.0;
    for (double f = lowHz; f <= highHz; f *= 1.01)
        if (const double level = componentAt (x, f, rate); level > bestLevel)
        {
            best = f;
            bestLevel = level;
        }
    const double coarse = best;
    for (double f = coarse / 1.012; f <= coarse * 1.012; f *= 1.0002)
        if (const double level = componentAt (x, f, rate); level > bestLevel)
        {
            best = f;
            bestLevel = level;
        }
    return best;
}

/** The largest difference between `out` and `reference`, as a share of the reference's peak. */
inline double relativeError (const std::vector<float>& out, const std::vector<float>& reference)
{
    double peak = 0.0, error = 0.0;
    for (size_t i = 0; i < reference.size(); ++i)
    {
        peak = std::max (peak, (double) std::abs (reference[i]));
        error = std::max (error, (double) std::abs (out[i] - reference[i]));
    }
    return error / peak;
}

/** `seconds` of a sine of `hz` and `amplitude`, from sample `start` on. */
inline std::vector<float> sine (double hz, double rate, int length, float amplitude = 0.5f, int start = 0)
{
    std::vector<float> out ((size_t) length);
    for (int i = 0; i < length; ++i)
        out[(size_t) i] = amplitude * (float) std::sin (2.0 * M_PI * hz * (start + i) / rate);
    return out;
}
} // namespace pitchtest
