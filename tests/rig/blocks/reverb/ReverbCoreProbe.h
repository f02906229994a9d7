#pragma once

#include "rig/blocks/reverb/ReverbCore.h"

namespace rig
{
/** Reads the reverb core's settings, its channels' parameters and its shimmer gains: values the output shows only
    against a second channel pair voiced with all of them (the shimmer gains feed a pitched loop whose level
    depends on every one of the channels' parameters). */
struct ReverbCoreProbe
{
    const ReverbCore& core;

    /** What the block last handed over. */
    const ReverbSettings& settings() const { return core.settings; }
    /** The channel of one side; null before `prepare`. */
    const Cloudseed::ReverbChannel* channel (Cloudseed::ChannelLR side) const
    {
        if (core.pair == nullptr)
            return nullptr;
        return side == Cloudseed::ChannelLR::Left ? &core.pair->left : &core.pair->right;
    }

    float regenerationTarget() const { return core.regenerationGain.getTargetValue(); }
    /** Gain of the pitched input. */
    float pitchedInputGain() const { return core.inputShimmerGain; }
};
} // namespace rig
