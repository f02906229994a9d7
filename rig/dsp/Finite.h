#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace rig
{
/** Whether every sample is a number no further from zero than `limit`: no infinity, no NaN, nothing louder.
    Any thread; allocates nothing. */
inline bool allWithin (const float* samples, int count, float limit) noexcept
{
    bool within = true;
    for (int i = 0; i < count; ++i)
        within = within && std::abs (samples[i]) <= limit;
    return within;
}

/** Whether every sample is a finite number: no infinity and no NaN. Any thread; allocates nothing. */
inline bool allFinite (const float* samples, int count) noexcept
{
    return allWithin (samples, count, std::numeric_limits<float>::max());
}

/**
    Silences both channels when either holds a sample that is not a finite number: infinities and NaNs are never
    sent, and the meters that read the buffer next show what is. Returns whether it silenced them. Audio thread;
    allocates nothing.
*/
inline bool silenceNonFinite (float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0 || (allFinite (left, numSamples) && allFinite (right, numSamples)))
        return false;
    std::fill (left, left + numSamples, 0.0f);
    std::fill (right, right + numSamples, 0.0f);
    return true;
}
} // namespace rig
