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

/** `level` moved towards `target` by `rise` when below it or by `fall` when above it, never past it: the one
    step rule of every linear fade, a block's, a region's, the output's mute or a glide's. */
inline float stepTowards (float level, float target, float rise, float fall) noexcept
{
    return target > level ? std::min (level + rise, target) : std::max (level - fall, target);
}

/** Moves `level` by `step` (a share of the whole fade) towards `target`, never past it: one buffer of a block's
    on/off crossfade, of its entry into the grid or its leaving it, or of a parallel region appearing or going. */
inline FadeMove moveFade (float& level, float target, float step) noexcept
{
    const float from = level;
    level = stepTowards (from, target, step, step);
    return { from, level };
}
} // namespace rig
