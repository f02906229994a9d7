#pragma once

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
} // namespace Cloudseed
