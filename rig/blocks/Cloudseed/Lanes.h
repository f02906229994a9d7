#pragma once

#include "rig/dsp/CycleSine.h"

#include <cstring>

namespace Cloudseed
{
/**
    Eight floats worked on side by side, mapped by the compiler onto the target's vector registers (one AVX
    register, or two SSE ones). Each lane computes exactly what the scalar expression computes, so a loop taken
    eight samples at a time gives what one taken singly gives, up to where the compiler fuses a multiply and
    an add.
*/
using Float8 = float __attribute__ ((vector_size (32)));
using Int8 = int __attribute__ ((vector_size (32)));

constexpr int lanes = 8;

inline Float8 load8 (const float* source) noexcept
{
    Float8 v;
    std::memcpy (&v, source, sizeof v);
    return v;
}

inline void store8 (float* destination, Float8 v) noexcept
{
    std::memcpy (destination, &v, sizeof v);
}

/** Lane by lane `chosen` where `mask` is set (all ones), else `other`. */
inline Float8 select8 (Int8 mask, Float8 chosen, Float8 other) noexcept
{
    return (Float8) (((Int8) chosen & mask) | ((Int8) other & ~mask));
}

/** Each lane rounded down, for lanes within the range of an int. */
inline Float8 floor8 (Float8 x) noexcept
{
    const auto truncated = __builtin_convertvector (__builtin_convertvector (x, Int8), Float8);
    return truncated - select8 (truncated > x, Float8 {} + 1.0f, Float8 {});
}

/** `rig::cycleSine` of each lane. */
inline Float8 cycleSine8 (Float8 cycles) noexcept
{
    Float8 x = cycles - floor8 (cycles + 0.5f);
    x = select8 (x > 0.25f, 0.5f - x, select8 (x < -0.25f, -0.5f - x, x));
    return rig::quarterCycleSine (x);
}
} // namespace Cloudseed
