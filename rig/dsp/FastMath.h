#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// Stand-ins for the library's tanh, exp and 1 / sqrt in the oversampled loops. The library's versions are
// calls that branch on the argument's range and cannot be vectorised; these are a few multiply-adds inlined,
// so a loop of recursive filters around them is not held up, and a loop of them alone runs in vector lanes.
// Within a few units in the last place of the float result (the tests state the bounds), far below anything
// audible.
namespace rig::fastmath
{
/**
    `condition` ? `ifTrue` : `ifFalse` on the bits. The compiler turns a plain conditional into two paths
    through the loop when one side's value is known and the work after it folds away, and a loop with paths
    cannot run in vector lanes; a pick of bits it leaves alone. One value at a time it costs a few integer
    operations more than the conditional.
*/
inline float select (bool condition, float ifTrue, float ifFalse) noexcept
{
    std::int32_t trueBits, falseBits;
    std::memcpy (&trueBits, &ifTrue, sizeof (trueBits));
    std::memcpy (&falseBits, &ifFalse, sizeof (falseBits));
    const std::int32_t mask = -(std::int32_t) condition;
    const std::int32_t bits = (trueBits & mask) | (falseBits & ~mask);
    float result;
    std::memcpy (&result, &bits, sizeof (result));
    return result;
}

namespace detail
{
    constexpr float tanhLimit = 7.90531110763549805f;
    constexpr float expLow = -87.3f, expHigh = 88.3f;
    constexpr float log2e = 1.44269504088896341f;

    /** The rational minimax fit of tanh on [-tanhLimit, tanhLimit], where the float result has reached +-1. */
    inline float tanhWithin (float c) noexcept
    {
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

    /** e^x for x in the float range, given n = floor (x log2 e + 1/2): 2^n in the exponent bits, a polynomial
        for the rest. */
    inline float expWithin (float x, float n) noexcept
    {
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
} // namespace detail

/** tanh as a rational minimax fit on [-7.9, 7.9], where the float result has reached +-1. */
inline float tanh (float x) noexcept
{
    return detail::tanhWithin (std::min (std::max (x, -detail::tanhLimit), detail::tanhLimit));
}

/** e^x: the power of two split off in the exponent bits, a polynomial for the rest. Held to the float range. */
inline float exp (float x) noexcept
{
    x = std::min (std::max (x, detail::expLow), detail::expHigh);
    return detail::expWithin (x, std::floor (x * detail::log2e + 0.5f));
}

/**
    The same curves, to the bit inside their ranges, built from picks of bits for a loop of them alone that
    should run in vector lanes. Inside a loop of recursive filters, which runs one sample at a time, the plain
    ones are cheaper.
*/
namespace lanewise
{
    inline float clamp (float x, float low, float high) noexcept
    {
        return select (x > high, high, select (x < low, low, x));
    }

    /** Exactly +-1 beyond the fitted range, where the plain one's ends are the fit's or, once the compiler has
        worked them out as constants, also +-1. */
    inline float tanh (float x) noexcept
    {
        const float rail = select (x > 0.0f, 1.0f, -1.0f);
        return select (std::abs (x) > detail::tanhLimit, rail, detail::tanhWithin (x));
    }

    inline float exp (float x) noexcept
    {
        x = clamp (x, detail::expLow, detail::expHigh);
        // floor by way of rounding to the nearest, which, unlike the library's floor, runs in vector lanes.
        const float half = x * detail::log2e + 0.5f;
        const float nearest = std::nearbyint (half);
        return detail::expWithin (x, select (nearest > half, nearest - 1.0f, nearest));
    }
} // namespace lanewise

/**
    1 / sqrt (x) for positive x: a first guess from the exponent bits, refined by three Newton steps. The
    library's sqrt may set errno, which keeps a loop that calls it out of vector lanes. At zero it returns a
    large finite value, so x times it is 0.
*/
inline float inverseSqrt (float x) noexcept
{
    std::int32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    bits = 0x5f375a86 - (bits >> 1);
    float y;
    std::memcpy (&y, &bits, sizeof (y));
    for (int step = 0; step < 3; ++step)
        y *= 1.5f - 0.5f * x * y * y;
    return y;
}
} // namespace rig::fastmath
