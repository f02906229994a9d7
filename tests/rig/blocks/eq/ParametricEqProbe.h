#pragma once

#include "rig/blocks/eq/ParametricEq.h"

namespace rig
{
/** Reads how many times the parametric equaliser computed its coefficients: a needless design writes the same ones
    again and touches no filter state, so the output is the same to the bit and only a count shows it. */
struct ParametricEqProbe
{
    const ParametricEq& block;

    /** Since construction. */
    int designCount() const { return block.designs; }
};
} // namespace rig
