#pragma once

#include "rig/blocks/amp/engine/TubeAmp.h"

namespace rig
{
/** Reaches the amplifier's tone stack and reads its bright shelf and its cut filter. */
struct TubeAmpProbe
{
    const TubeAmp& amp;

    const ToneStack& toneStack() const { return amp.stack; }
    const BiquadCoefficients& brightShelf() const { return amp.bright.c; }
    /** The cut filter's one-pole coefficient, at the oversampled rate. */
    float cutCoefficient() const { return amp.cut.k; }
    double oversampledRate() const { return amp.overRate; }
};
} // namespace rig
