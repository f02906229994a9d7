#pragma once

#include "rig/blocks/drive/Protein.h"

namespace rig
{
/** Reads the designs of the pedal's two high cuts. */
struct ProteinProbe
{
    const Protein& block;

    const BiquadCoefficients& firstHighCut() const { return block.channels[0].highCut1.c; }
    const BiquadCoefficients& secondHighCut() const { return block.channels[0].highCut2.c; }
};
} // namespace rig
