#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// Branch-free stand-ins for the library's tanh, exp and pow in the oversampled loops. The library's versions are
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

/**
    base^power for a positive, normal base. It works in double precision to about 1e-13, so the float result is
    the correctly rounded one nearly always, as the library's is: a curve built on it keeps rising where its
    steps are a few units in the last place.
*/
inline float pow (float base, float power) noexcept
{
    // ln base: the exponent's share exactly, the mantissa's in [sqrt(1/2), sqrt(2)) as 2 atanh ((m - 1) / (m + 1)).
    const double b = base;
    std::int64_t bits;
    std::memcpy (&bits, &b, sizeof (bits));
    const std::int64_t shifted = bits - 0x3fe6a09e667f3bcdLL;
    const double exponent = (double) (shifted >> 52);
    const std::int64_t mantissaBits = (shifted & 0x000fffffffffffffLL) + 0x3fe6a09e667f3bcdLL;
    double m;
    std::memcpy (&m, &mantissaBits, sizeof (m));
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double series = 1.0 / 15.0;
    for (const double oddInverse : { 1.0 / 13.0, 1.0 / 11.0, 1.0 / 9.0, 1.0 / 7.0, 1.0 / 5.0, 1.0 / 3.0, 1.0 })
        series = series * s2 + oddInverse;
    constexpr double ln2 = 0.69314718055994530942;
    const double y = (double) power * (exponent * ln2 + 2.0 * s * series);

    // e^y: a power of two and the Taylor series of the remainder, |r| <= ln 2 / 2.
    const double n = std::floor (y * 1.44269504088896340736 + 0.5);
    const double r = y - n * ln2;
    double taylor = 1.0 / 479001600.0;
    for (const double inverseFactorial : { 1.0 / 39916800.0, 1.0 / 3628800.0, 1.0 / 362880.0, 1.0 / 40320.0, 1.0 / 5040.0,
                                           1.0 / 720.0, 1.0 / 120.0, 1.0 / 24.0, 1.0 / 6.0, 0.5, 1.0, 1.0 })
        taylor = taylor * r + inverseFactorial;
    const std::int64_t scaleBits = ((std::int64_t) n + 1023) << 52;
    double scale;
    std::memcpy (&scale, &scaleBits, sizeof (scale));
    return (float) (taylor * scale);
}
} // namespace rig::fastmath
