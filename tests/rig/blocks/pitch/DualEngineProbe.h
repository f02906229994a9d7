#pragma once

#include "rig/blocks/pitch/engine/DualEngine.h"

namespace rig
{
/** Reads where the pitch engine's reader stands, whether it is crossfading between splices and how it searches. */
struct DualEngineProbe
{
    const DualEngine& engine;

    /** How far behind the newest sample the reader reads. */
    double readDistance() const { return engine.readDistance; }
    bool isFading() const { return engine.fading; }
    /** The stride of the splice search at this rate. */
    int searchStride() const { return engine.searchStride(); }
};
} // namespace rig
