#pragma once

#include "rig/blocks/reverb/CloudSeedReverb.h"

namespace rig
{
/** Reads what a diffuse reverb makes of its controls and reaches its core. */
struct CloudSeedReverbProbe
{
    const CloudSeedReverb& block;

    /** The settings the controls give now. */
    ReverbSettings settingsFromControls() const { return block.settingsFromControls(); }
    const ReverbCore& core() const { return block.reverb; }
};
} // namespace rig
