#pragma once

#include "rig/blocks/reverb/CloudSeedReverb.h"

namespace rig
{
/** Reads what a diffuse reverb makes of its controls and reaches its core: the controls become some twenty values
    of the diffuse channels, which the output shows only against a second channel pair voiced with all of them. */
struct CloudSeedReverbProbe
{
    const CloudSeedReverb& block;

    /** The settings the controls give now. */
    ReverbSettings settingsFromControls() const { return block.settingsFromControls(); }
    const ReverbCore& core() const { return block.reverb; }
};
} // namespace rig
