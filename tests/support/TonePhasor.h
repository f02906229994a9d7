#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace capture_test
{
/** A tone's phasor over a window of `x`, referred to sample 0: a steady pitch and delay give the same phasor in
    every window, so comparing two windows shows drift in level, phase or pitch. */
inline std::complex<double> phasorAt (const std::vector<float>& x, size_t start, size_t length, double frequency,
                                      double rate)
{
    std::complex<double> sum;
    for (size_t n = start; n < start + length; ++n)
        sum += (double) x[n] * std::polar (1.0, -2.0 * M_PI * frequency * (double) n / rate);
    return sum * (2.0 / (double) length);
}
} // namespace capture_test
