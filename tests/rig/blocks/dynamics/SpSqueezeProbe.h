#pragma once

#include "rig/blocks/dynamics/SpSqueeze.h"

namespace rig
{
/** Reads the gain the compressor applies now. */
struct SpSqueezeProbe
{
    const SpSqueeze& block;

    /** Linear. */
    float currentGain() const { return block.gain; }
};
} // namespace rig
