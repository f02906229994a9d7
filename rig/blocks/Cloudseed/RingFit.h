#pragma once

#include <algorithm>

namespace Cloudseed
{
/**
    Lays the samples of a ring going round at `from` samples, the next written at `write`, out again for one going
    round at `to` (the storage holds the larger), and returns where the next is written. The newest samples
    stay as far back as they were: all of them when the ring shortens to `to`; when it grows, the places older
    than it held read as silence.
*/
inline int RefitRing (float* ring, int from, int to, int write) noexcept
{
    // Oldest first, the newest at the end: the sample written `age` samples ago sits at from - age.
    std::rotate (ring, ring + write, ring + from);
    if (to < from)
    {
        std::copy (ring + from - to, ring + from, ring);
        return 0;
    }
    std::fill (ring + from, ring + to, 0.0f);
    return from == to ? 0 : from;
}
} // namespace Cloudseed
