#pragma once

#include <cmath>

namespace rig
{
/**
    sin(2 pi x) for a phase `x` in cycles, within about 1e-7 of the library sine but without its call: for
    modulators that recompute many sines per sample. Folds the phase into a quarter cycle and sums the Taylor
    series to the eleventh power.
*/
inline float cycleSine (float cycles) noexcept
{
    float x = cycles - std::floor (cycles + 0.5f); // [-0.5, 0.5)
    if (x > 0.25f)
        x = 0.5f - x;
    else if (x < -0.25f)
        x = -0.5f - x;
    const float y = 6.28318530718f * x; // [-pi/2, pi/2]
    const float y2 = y * y;
    return y * (1.0f + y2 * (-1.0f / 6.0f + y2 * (1.0f / 120.0f + y2 * (-1.0f / 5040.0f + y2 * (1.0f / 362880.0f + y2 * (-1.0f / 39916800.0f))))));
}
} // namespace rig
