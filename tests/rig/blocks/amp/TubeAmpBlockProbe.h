#pragma once

#include "rig/blocks/amp/TubeAmpBlock.h"

namespace rig
{
/** Reaches an amplifier block's engine. */
struct TubeAmpBlockProbe
{
    const TubeAmpBlock& block;

    const TubeAmp& amplifier() const { return block.amp; }
};
} // namespace rig
