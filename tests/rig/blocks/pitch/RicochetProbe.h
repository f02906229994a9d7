#pragma once

#include "rig/blocks/pitch/Ricochet.h"

namespace rig
{
/** Reads how far the pitch jump's glide has gone and reaches its engines. */
struct RicochetProbe
{
    const Ricochet& block;

    /** 0 at rest to 1 at the interval. */
    float glideLevel() const { return block.level; }
    const DualEngine& dualEngine (int channel) const { return block.engines[(size_t) channel]; }
};
} // namespace rig
