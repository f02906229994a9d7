#pragma once

#include "rig/blocks/drive/Boosts.h"

namespace rig
{
/** Reaches the EP boost's low cut and treble shelf, whose states a redesign must keep. */
struct EpBoosterProbe
{
    const EpBooster& block;

    const Biquad& lowCut() const { return block.channels[0].lowCut; }
    const Biquad& trebleShelf() const { return block.channels[0].trebleShelf; }
};
} // namespace rig
