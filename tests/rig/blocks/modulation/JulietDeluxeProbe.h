#pragma once

#include "rig/blocks/modulation/JulietDeluxe.h"

namespace rig
{
/** Reaches the vibe's modulators and delay paths and reads how far its rate glide has gone. */
struct JulietDeluxeProbe
{
    const JulietDeluxe& block;

    const Lfo& modulator (int channel) const { return block.modulators[(size_t) channel]; }
    const SaturatedDelayPath& path (int channel) const { return block.paths[(size_t) channel]; }
    /** From the first rate to "rate2", 0 to 1. */
    float rampLevel() const { return block.glideLevel; }
};
} // namespace rig
