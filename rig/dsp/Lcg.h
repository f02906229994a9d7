#pragma once

#include <cstdint>

namespace rig
{
/** The modulation blocks' and tape delay's noise: a 32-bit linear congruential generator, uniform in [-1, 1). */
class Lcg
{
public:
    Lcg() = default;
    explicit Lcg (std::uint32_t seed) noexcept : state (seed) {}

    /** Starts the sequence again from `seed`. */
    void reseed (std::uint32_t seed) noexcept { state = seed; }

    /** Steps once and returns all 32 bits of the new state, for callers that shape the noise themselves. */
    std::uint32_t nextBits() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return state;
    }

    float next() noexcept { return (float) (nextBits() >> 8) * (1.0f / 8388608.0f) - 1.0f; }

private:
    std::uint32_t state = 1;
};
} // namespace rig
