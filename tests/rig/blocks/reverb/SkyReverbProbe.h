#pragma once

#include "rig/blocks/reverb/SkyReverb.h"

namespace rig
{
/** Reaches a room, hall, plate or chamber reverb's core and reads the wet gain it last configured. */
struct SkyReverbProbe
{
    const SkyReverb& block;

    /** Its settings are those of the last configuration. */
    const SkyFdn& core() const { return block.fdn; }
    float wetLevel() const { return block.wetGain; }
};
} // namespace rig
