#pragma once

#include "rig/blocks/cabinet/CabModelBlock.h"

namespace rig
{
/** Reads a modelled cabinet's filter stages and how often they were designed. */
struct CabModelBlockProbe
{
    const CabModelBlock& block;

    /** One stage's coefficients, the same on both channels. */
    const BiquadCoefficients& coefficients (int stage) const { return block.chains[0][(size_t) stage].c; }
    int designCount() const { return block.designs; }
};
} // namespace rig
