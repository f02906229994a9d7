#pragma once

#include "rig/model/Block.h"

namespace rig
{
/** Where a block's crossfade between its processed and its dry signal stands (1 processed, 0 bypassed), read
    through a move of no length, which leaves it where it is. */
inline float bypassFadeOf (Block& block)
{
    return block.moveBypassFade (block.isOn(), 0.0f).from;
}
} // namespace rig
