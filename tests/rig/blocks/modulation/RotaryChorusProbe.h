#pragma once

#include "rig/blocks/modulation/RotaryChorus.h"

namespace rig
{
/** Reads the rotors' rotations and reaches the cabinet's room. */
struct RotaryChorusProbe
{
    const RotaryChorus& block;

    /** In cycles, 0 to 1. */
    double hornPhase() const { return block.horn; }
    /** In cycles, 0 to 1. */
    double drumPhase() const { return block.drum; }
    const SkyFdn& room() const { return block.roomCore; }
};
} // namespace rig
