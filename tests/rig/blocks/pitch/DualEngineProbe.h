#pragma once

#include "rig/blocks/pitch/engine/DualEngine.h"

namespace rig
{
/** Reads where the pitch engine's reader stands and whether it is crossfading between splices. */
struct DualEngineProbe
{
    const DualEngine& engine;

    /** How far behind the newest sample the reader reads. */
    double readDistance() const { return engine.readDistance; }
    bool isFading() const { return engine.fading; }
};
} // namespace rig
