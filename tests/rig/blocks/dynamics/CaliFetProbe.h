#pragma once

#include "rig/blocks/dynamics/CaliFet.h"

namespace rig
{
/** Reads the reduction the FET compressor applies now. */
struct CaliFetProbe
{
    const CaliFet& block;

    /** dB, 0 or negative. */
    float reductionDb() const { return block.reductionDb(); }
};
} // namespace rig
