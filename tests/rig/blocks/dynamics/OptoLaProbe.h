#pragma once

#include "rig/blocks/dynamics/OptoLa.h"

namespace rig
{
/** Reads the reduction the optical compressor applies now and its slow release. */
struct OptoLaProbe
{
    const OptoLa& block;

    /** dB, 0 or positive. */
    float reductionDb() const { return block.reductionDb(); }
    /** Seconds, 0.5 to 5. */
    double releaseSeconds() const { return block.releaseSeconds(); }
};
} // namespace rig
