#pragma once

#include "rig/blocks/reverb/SkyReverb.h"

namespace rig
{
/** Reaches a room, hall, plate or chamber reverb's core and reads the wet gain it last configured: what each variant
    makes of the controls is a dozen settings of the network, and the wet gain scales that network's output, so the
    output shows either only against a second network set from every one of them. */
struct SkyReverbProbe
{
    const SkyReverb& block;

    /** Its settings are those of the last configuration. */
    const SkyFdn& core() const { return block.fdn; }
    float wetLevel() const { return block.wetGain; }
};
} // namespace rig
