#pragma once

namespace Cloudseed
{
/**
    Asks the cache for the stretches of a ring of `size` samples that the next `count` samples will write from
    `write` and read from `back` samples behind it (give a line's margin for reads that move within the call),
    so that work done before they are needed hides the wait.
*/
inline void PrefetchRing (const float* ring, int size, int write, int back, int count) noexcept
{
    constexpr int lineFloats = 16; // a 64-byte cache line
    // The reach is at most a few lines beyond the ring: adding its length back costs less than a division.
    int read = write - back;
    while (read < 0)
        read += size;
    const int span = count + 2 * lineFloats;
    // Mostly both stretches lie straight in the ring; the stretch that wraps steps round its end.
    if (write <= size - span && read <= size - span)
    {
        for (int k = 0; k < span; k += lineFloats)
        {
            __builtin_prefetch (ring + write + k, 1);
            __builtin_prefetch (ring + read + k, 0);
        }
        return;
    }
    for (int k = 0; k < span; k += lineFloats)
    {
        __builtin_prefetch (ring + write, 1);
        __builtin_prefetch (ring + read, 0);
        write = write + lineFloats < size ? write + lineFloats : write + lineFloats - size;
        read = read + lineFloats < size ? read + lineFloats : read + lineFloats - size;
    }
}
} // namespace Cloudseed
