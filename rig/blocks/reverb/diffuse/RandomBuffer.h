#pragma once

#include <cstdint>
#include <vector>

namespace Cloudseed
{
/**
    The reverb's seeded pseudo-random sequences: every delay, tap and modulation setting of a channel is drawn
    from them, so a given seed always builds the same reverb. Values lie in [0, 1].
*/
class RandomBuffer
{
public:
    /** `count` values from a 32-bit linear congruential generator started at the seed's low 32 bits. */
    static std::vector<float> Generate (std::int64_t seed, int count);

    /** The sequences of `seed` and of its complement, blended: 0 gives the first, 1 the second. */
    static std::vector<float> Generate (std::int64_t seed, int count, float crossSeed);

    /** `Generate (seed, count, crossSeed)` written into `out` without allocating, for the audio thread. */
    static void Fill (std::int64_t seed, float crossSeed, float* out, int count) noexcept;
};
} // namespace Cloudseed
