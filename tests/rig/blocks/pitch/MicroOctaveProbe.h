#pragma once

#include "rig/blocks/pitch/MicroOctave.h"

namespace rig
{
/** Reaches the octaver's band shifters. */
struct MicroOctaveProbe
{
    const MicroOctave& block;

    const BandShifter& shifter (int channel) const { return block.shifters[(size_t) channel]; }
};
} // namespace rig
