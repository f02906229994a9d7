#pragma once

#include <cmath>

namespace rig
{
/**
    sin(2 pi x) for a phase `x` already folded into [-0.25, 0.25] cycles, by the Taylor series to the eleventh
    power. `T` is float or a vector of floats, so that modulators computing many sines at once share the series.
*/
template <typename T>
inline T quarterCycleSine (T x) noexcept
{
    const T y = 6.28318530718f * x; // [-pi/2, pi/2]
    const T y2 = y * y;
    return y * (1.0f + y2 * (-1.0f / 6.0f + y2 * (1.0f / 120.0f + y2 * (-1.0f / 5040.0f + y2 * (1.0f / 362880.0f + y2 * (-1.0f / 39916800.0f))))));
}

/**
    sin(2 pi x) for a phase `x` in cycles, within about 1e-7 of the library sine but without its call: for
    modulators that recompute many sines per sample. Folds the phase into a quarter cycle for the series.
*/
inline float cycleSine (float cycles) noexcept
{
    float x = cycles - std::floor (cycles + 0.5f); // [-0.5, 0.5)
    if (x > 0.25f)
        x = 0.5f - x;
    else if (x < -0.25f)
        x = -0.5f - x;
    return quarterCycleSine (x);
}
} // namespace rig
