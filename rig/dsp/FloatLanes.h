#pragma once

#include "rig/dsp/CycleSine.h"

#include <cstring>

#if defined(__AVX__)
    #include <immintrin.h>
#endif

namespace rig::dsp
{
/**
    Eight floats worked on side by side, mapped by the compiler onto the target's vector registers (one AVX
    register, or two SSE ones). GCC's and Clang's vector types give the arithmetic, the comparisons (-1 or 0
    per lane) and `mask ? a : b` per lane; the few operations they lack are below. Each lane computes exactly
    what the scalar expression computes, so a loop taken eight samples at a time gives what one taken singly
    gives, up to where the compiler fuses a multiply and an add. The width is fixed, not the widest the build
    allows, so that sums over lanes and loops stepping by lanes give the same results on every target.
*/
constexpr int lanes = 8;

using Floats = float __attribute__ ((vector_size (lanes * sizeof (float))));
using Ints = int __attribute__ ((vector_size (lanes * sizeof (int))));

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

/** One bit per lane, set where `mask` is set, lane 0 the lowest. */
inline int laneBits (Ints mask) noexcept
{
#if defined(__AVX__)
    return _mm256_movemask_ps ((__m256) mask);
#else
    int bits = 0;
    for (int i = 0; i < lanes; ++i)
        bits |= (mask[i] < 0 ? 1 : 0) << i;
    return bits;
#endif
}

/** The correctly rounded square root of each lane. */
inline Floats sqrt (Floats v) noexcept
{
#if defined(__AVX__)
    return (Floats) _mm256_sqrt_ps ((__m256) v);
#else
    for (int i = 0; i < lanes; ++i)
        v[i] = __builtin_sqrtf (v[i]);
    return v;
#endif
}

/**
    Rows and columns swapped: afterwards `rows[i][j]` holds what `rows[j][i]` held. Eight signals loaded a
    stretch of eight samples each become eight samples of the signals side by side, and back.
*/
inline void transpose (Floats (&rows)[lanes]) noexcept
{
#if defined(__AVX__)
    __m256 r[lanes], t[lanes];
    for (int i = 0; i < lanes; ++i)
        r[i] = (__m256) rows[i];
    for (int i = 0; i < lanes; i += 2)
    {
        t[i] = _mm256_unpacklo_ps (r[i], r[i + 1]);
        t[i + 1] = _mm256_unpackhi_ps (r[i], r[i + 1]);
    }
    for (int i = 0; i < lanes; i += 4)
    {
        r[i] = _mm256_shuffle_ps (t[i], t[i + 2], 0x44);
        r[i + 1] = _mm256_shuffle_ps (t[i], t[i + 2], 0xee);
        r[i + 2] = _mm256_shuffle_ps (t[i + 1], t[i + 3], 0x44);
        r[i + 3] = _mm256_shuffle_ps (t[i + 1], t[i + 3], 0xee);
    }
    for (int i = 0; i < 4; ++i)
    {
        rows[i] = (Floats) _mm256_permute2f128_ps (r[i], r[i + 4], 0x20);
        rows[i + 4] = (Floats) _mm256_permute2f128_ps (r[i], r[i + 4], 0x31);
    }
#else
    for (int i = 0; i < lanes; ++i)
        for (int j = i + 1; j < lanes; ++j)
        {
            const float kept = rows[i][j];
            rows[i][j] = rows[j][i];
            rows[j][i] = kept;
        }
#endif
}

/** The lanes added up, in a fixed order. */
inline float sum (Floats v) noexcept
{
    float total = 0.0f;
    for (int i = 0; i < lanes; ++i)
        total += v[i];
    return total;
}

/** Each lane rounded down, for lanes within the range of an int. */
inline Floats floor (Floats x) noexcept
{
    const auto truncated = __builtin_convertvector (__builtin_convertvector (x, Ints), Floats);
    return truncated - (truncated > x ? broadcast (1.0f) : Floats {});
}

/** `rig::cycleSine` of each lane. */
inline Floats cycleSine (Floats cycles) noexcept
{
    Floats x = cycles - floor (cycles + 0.5f);
    x = x > 0.25f ? 0.5f - x : x < -0.25f ? -0.5f - x : x;
    return rig::quarterCycleSine (x);
}
} // namespace rig::dsp
