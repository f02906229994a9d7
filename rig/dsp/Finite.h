#pragma once

#include <cmath>

namespace rig
{
/** Whether every sample is a finite number: no infinity and no NaN. Any thread; allocates nothing. */
inline bool allFinite (const float* samples, int count) noexcept
{
    bool finite = true;
    for (int i = 0; i < count; ++i)
        finite = finite && std::isfinite (samples[i]);
    return finite;
}
} // namespace rig
