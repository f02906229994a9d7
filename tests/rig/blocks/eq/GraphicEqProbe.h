#pragma once

#include "rig/blocks/eq/GraphicEq.h"

namespace rig
{
/** Reads the gains the graphic equaliser last designed its filters with and how many designs ran. */
struct GraphicEqProbe
{
    const GraphicEq& block;

    const GraphicDesign& lastDesign() const { return block.design; }
    /** Since construction. */
    int designCount() const { return block.designs; }
};
} // namespace rig
