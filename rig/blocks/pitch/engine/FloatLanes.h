#pragma once

#include <cstring>

#if defined(__SSE__)
    #include <immintrin.h>
#endif

namespace rig::lanes
{
/**
    A handful of floats worked on side by side: as wide as the build's vector registers (eight with AVX, four
    otherwise). GCC's and Clang's vector types give the arithmetic, the comparisons (-1 or 0 per lane) and
    `mask ? a : b` per lane; the few operations they lack are below.
*/
#if defined(__AVX__)
constexpr int width = 8;
#else
constexpr int width = 4;
#endif

using Floats = float __attribute__ ((vector_size (width * sizeof (float))));
using Ints = int __attribute__ ((vector_size (width * sizeof (int))));

inline Floats load (const float* source) noexcept
{
    Floats v;
    std::memcpy (&v, source, sizeof (v));
    return v;
}

inline void store (float* destination, Floats v) noexcept { std::memcpy (destination, &v, sizeof (v)); }

inline Floats broadcast (float x) noexcept { return Floats {} + x; }

inline Floats abs (Floats v) noexcept { return (Floats) ((Ints) v & 0x7fffffff); }

inline Floats min (Floats a, Floats b) noexcept { return a < b ? a : b; }

inline Floats max (Floats a, Floats b) noexcept { return a > b ? a : b; }

/** `magnitude`'s size with `sign`'s sign bit, as std::copysign per lane. */
inline Floats copySign (Floats magnitude, Floats sign) noexcept
{
    return (Floats) (((Ints) magnitude & 0x7fffffff) | ((Ints) sign & (int) 0x80000000));
}

/** Whether each lane's sign bit is set, so -0 counts as negative. */
inline Ints signBit (Floats v) noexcept { return (Ints) v < 0; }

/** The correctly rounded square root of each lane. */
inline Floats sqrt (Floats v) noexcept
{
#if defined(__AVX__)
    return (Floats) _mm256_sqrt_ps ((__m256) v);
#elif defined(__SSE__)
    return (Floats) _mm_sqrt_ps ((__m128) v);
#else
    for (int i = 0; i < width; ++i)
        v[i] = __builtin_sqrtf (v[i]);
    return v;
#endif
}

/** The lanes added up, in a fixed order. */
inline float sum (Floats v) noexcept
{
    float total = 0.0f;
    for (int i = 0; i < width; ++i)
        total += v[i];
    return total;
}
} // namespace rig::lanes
