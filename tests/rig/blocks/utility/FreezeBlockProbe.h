#pragma once

#include "rig/blocks/utility/FreezeBlock.h"

namespace rig
{
/** Reads the freeze envelope. */
struct FreezeBlockProbe
{
    const FreezeBlock& block;

    /** 0 to 1. */
    float envelope() const { return block.level; }
};
} // namespace rig
