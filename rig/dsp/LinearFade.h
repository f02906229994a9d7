#pragma once

#include <algorithm>

namespace rig
{
/** Where a linear fade stood before a buffer and where it got to after it. */
struct FadeMove
{
    float from;
    float to;
};

/** Moves `level` by `step` (a share of the whole fade) towards `target`, never past it: one buffer of a block's
    on/off crossfade, of its entry into the grid or its leaving it, or of a parallel region appearing or going. */
inline FadeMove moveFade (float& level, float target, float step) noexcept
{
    const float from = level;
    level = target > from ? std::min (from + step, target) : std::max (from - step, target);
    return { from, level };
}
} // namespace rig
