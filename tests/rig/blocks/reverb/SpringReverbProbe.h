#pragma once

#include "rig/blocks/reverb/SpringReverb.h"

namespace rig
{
/** Reads the designs of the spring tank's output shelf, output high-pass and first loop low-pass: they sit in and after
    a dispersive, modulated tank, whose output no steady measurement separates them from. */
struct SpringReverbProbe
{
    const SpringReverb& block;

    const BiquadCoefficients& outputShelf() const { return block.shelfL.coefficients(); }
    const BiquadCoefficients& outputHighPass() const { return block.highPassL.coefficients(); }
    const BiquadCoefficients& loopLowPass() const { return block.springs[0].loopLowPass.coefficients(); }
};
} // namespace rig
