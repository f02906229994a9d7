#pragma once

#include "rig/blocks/drive/BensonPreamp.h"

namespace rig
{
/** Reads the preamp's drive and level and its shelves' designs. */
struct BensonPreampProbe
{
    const BensonPreamp& block;

    float drive() const { return block.driveGain; }
    float level() const { return block.outputLevel; }
    const BiquadCoefficients& bassShelf() const { return block.channels[0].bassShelf.c; }
    const BiquadCoefficients& trebleShelf() const { return block.channels[0].trebleShelf.c; }
};
} // namespace rig
