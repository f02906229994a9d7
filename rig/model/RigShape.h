#pragma once

#include "rig/model/Block.h"

#include <memory>

namespace rig
{
/** The rig's fixed dimensions, shared by the editable rig and the snapshot the audio thread runs. */
struct RigShape
{
    static constexpr int numPaths = 2;
    static constexpr int numLanes = 2;
    static constexpr int numSlots = 8;
    static constexpr int numScenes = Block::numScenes;
    static constexpr int numFootswitches = 12;
    static constexpr int numPedals = 2;

    /** The grid's cells, each a block or none. */
    using Grid = std::shared_ptr<Block>[numPaths][numLanes][numSlots];
};
} // namespace rig
