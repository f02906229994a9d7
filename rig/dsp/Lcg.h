#pragma once

#include <cstdint>

namespace rig
{
/** The modulation blocks' and tape delay's noise: a 32-bit linear congruential generator, uniform in [-1, 1). */
struct Lcg
{
    std::uint32_t seed = 1;

    float next() noexcept
    {
        seed = seed * 1664525u + 1013904223u;
        return (float) (seed >> 8) * (1.0f / 8388608.0f) - 1.0f;
    }
};
} // namespace rig
