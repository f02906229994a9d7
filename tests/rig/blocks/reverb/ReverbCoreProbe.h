#pragma once

#include "rig/blocks/reverb/ReverbCore.h"

namespace rig
{
/** Reads where the reverb core's gains are heading. */
struct ReverbCoreProbe
{
    const ReverbCore& core;

    float dryTarget() const { return core.dryGain.getTargetValue(); }
    float wetTarget() const { return core.wetGain.getTargetValue(); }
    float regenerationTarget() const { return core.regenerationGain.getTargetValue(); }
    /** Gain of the pitched input. */
    float pitchedInputGain() const { return core.inputShimmerGain; }
};
} // namespace rig
