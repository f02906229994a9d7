#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// Branch-free stand-ins for the library's tanh and exp in the oversampled loops. The library's versions are
// calls that branch on the argument's range and cannot be vectorised; these are a few multiply-adds inlined,
// so a loop of them runs in vector lanes and a loop of recursive filters around them is not held up. Within a
// few units in the last place of the float result (the tests state the bounds), far below anything audible.
namespace rig::fastmath
{
/** tanh as a rational minimax fit on [-7.9, 7.9], where the float result has reached +-1. */
inline float tanh (float x) noexcept
{
    const float c = std::min (std::max (x, -7.90531110763549805f), 7.90531110763549805f);
    const float c2 = c * c;
    float p = -2.76076847742355e-16f;
    p = p * c2 + 2.00018790482477e-13f;
    p = p * c2 - 8.60467152213735e-11f;
    p = p * c2 + 5.12229709037114e-08f;
    p = p * c2 + 1.48572235717979e-05f;
    p = p * c2 + 6.37261928875436e-04f;
    p = p * c2 + 4.89352455891786e-03f;
    float q = 1.19825839466702e-06f;
    q = q * c2 + 1.18534705686654e-04f;
    q = q * c2 + 2.26843463243900e-03f;
    q = q * c2 + 4.89352518554385e-03f;
    return c * p / q;
}

/** e^x: the power of two split off in the exponent bits, a polynomial for the rest. Held to the float range. */
inline float exp (float x) noexcept
{
    x = std::min (std::max (x, -87.3f), 88.3f);
    const float n = std::floor (x * 1.44269504088896341f + 0.5f);
    // ln 2 in two parts, so the reduced argument keeps its precision.
    const float r = (x - n * 0.693359375f) + n * 2.12194440e-4f;
    float p = 1.9875691500e-4f;
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    const float mantissa = p * (r * r) + r + 1.0f;
    const std::int32_t bits = ((std::int32_t) n + 127) << 23;
    float scale;
    std::memcpy (&scale, &bits, sizeof (scale));
    return mantissa * scale;
}

} // namespace rig::fastmath
