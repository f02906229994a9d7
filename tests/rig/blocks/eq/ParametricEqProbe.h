#pragma once

#include "rig/blocks/eq/ParametricEq.h"

namespace rig
{
/** Reads how many times the parametric equaliser computed its coefficients. */
struct ParametricEqProbe
{
    const ParametricEq& block;

    /** Since construction. */
    int designCount() const { return block.designs; }
};
} // namespace rig
