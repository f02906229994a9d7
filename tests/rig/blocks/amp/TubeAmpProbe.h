#pragma once

#include "rig/blocks/amp/engine/TubeAmp.h"

namespace rig
{
/** Reads the amplifier's bright shelf, to see that it is the identity to the bit when off, which the output cannot
    show apart from the stages around it. */
struct TubeAmpProbe
{
    const TubeAmp& amp;

    const BiquadCoefficients& brightShelf() const { return amp.bright.c; }
};
} // namespace rig
