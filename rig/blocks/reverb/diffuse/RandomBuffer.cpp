/*
 * Draws repeatable values from two congruential generators, one started from the seed and one from
 * its bitwise complement, and blends them. Both `Generate` forms end in `Fill`, where the drawing
 * happens.
 */
#include "rig/blocks/reverb/diffuse/RandomBuffer.h"

#include <algorithm>

namespace Cloudseed
{
namespace
{
    struct Generator
    {
        std::uint32_t state;

        float next() noexcept
        {
            // The recurrence relies on unsigned wrap-around at 2^32; from state 0 the next states
            // are 1 and 22695478.
            state = state * 22695477u + 1u;
            // States near 2^32 round up to it as floats, so 1.0 itself can occur.
            return (float) state * (1.0f / 4294967296.0f);
        }
    };
} // namespace

std::vector<float> RandomBuffer::Generate (std::int64_t seed, int count)
{
    // With no cross seed the complemented stream adds exactly zero.
    return Generate (seed, count, 0.0f);
}

std::vector<float> RandomBuffer::Generate (std::int64_t seed, int count, float crossSeed)
{
    std::vector<float> values ((size_t) std::max (count, 0));
    Fill (seed, crossSeed, values.data(), count);
    return values;
}

void RandomBuffer::Fill (std::int64_t seed, float crossSeed, float* out, int count) noexcept
{
    Generator plain { (std::uint32_t) seed };
    Generator complemented { (std::uint32_t) ~seed };
    for (int i = 0; i < count; ++i)
        out[i] = plain.next() * (1.0f - crossSeed) + complemented.next() * crossSeed;
}
} // namespace Cloudseed
