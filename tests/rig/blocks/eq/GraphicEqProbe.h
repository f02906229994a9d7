#pragma once

#include "rig/blocks/eq/GraphicEq.h"

namespace rig
{
/** Reads how many designs the graphic equaliser ran: work that leaves the output as it was, so only a count shows it. */
struct GraphicEqProbe
{
    const GraphicEq& block;

    /** Since construction. */
    int designCount() const { return block.designs; }
};
} // namespace rig
