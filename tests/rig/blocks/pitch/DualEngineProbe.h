#pragma once

#include "rig/blocks/pitch/engine/DualEngine.h"

namespace rig
{
/** Reads how the pitch engine's splice search strides: both strides play a sound splice, and which one ran shows
    in no output short of a second engine built to compare with. */
struct DualEngineProbe
{
    const DualEngine& engine;

    /** The stride of the splice search at this rate. */
    int searchStride() const { return engine.searchStride(); }
};
} // namespace rig
