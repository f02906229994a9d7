#pragma once

#include <algorithm>
#include <cmath>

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

/** How far a modulated read swings at most: `amount` rounded up, or the `swingRoom` its owner may set, if larger. */
inline long long SwingReach (float amount, int swingRoom) noexcept
{
    return std::max ((long long) std::ceil (amount), (long long) swingRoom);
}

/**
    How many of a ring's `size` samples go round for reads reaching `furthest` samples back, the interpolation's
    sample behind them and `margin` samples more, in whole steps of eight: writes that start on a step then never
    cross the ring's end. The whole ring with no `delay`, which reads the oldest sample.
*/
inline int FittedLength (int size, int delay, long long furthest, int margin) noexcept
{
    if (delay <= 0)
        return size;
    return (int) std::min ((long long) size, (furthest + 2 + margin) / 8 * 8);
}

/** Makes a ring going round at `modulus` go round at `to` and returns where the next sample is written: laid out
    again as `RefitRing` says, or, for a ring that holds no sound, started anywhere. */
inline int FitRing (float* ring, int& modulus, int to, int write, bool holdsSound) noexcept
{
    const int next = holdsSound ? RefitRing (ring, modulus, to, write) : 0;
    modulus = to;
    return next;
}
} // namespace Cloudseed
