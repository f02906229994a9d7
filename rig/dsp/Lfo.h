#pragma once

#include "rig/dsp/Lcg.h"

namespace rig
{
/**
    The modulation blocks' low-frequency oscillator: a phase accumulator in cycles with seven shapes, one of
    them a random walk eased from one random value to the next by a half cosine.

    Each step returns the shape at the phase the step started from, so a freshly reset generator gives the
    value at phase 0 first. The owner sets `increment` (cycles per sample) before stepping.
*/
struct Lfo
{
    enum Shape : int
    {
        sine = 0,
        triangle = 1,
        softSquare = 2,
        rampUp = 3,
        rampDown = 4,
        lumps = 5,
        smoothRandom = 6
    };

    double phase = 0.0;
    double increment = 0.0;
    // The two ends of the random shape's current segment.
    double previousRandom = 0.0;
    double currentRandom = 0.0;
    Lcg random { 12345u };

    /** Steps one sample and returns `shape` (any value outside 1..6 is the sine) at the phase before the step. */
    float next (int shape) noexcept;

    /** The shape's value at phase `at`, with this generator's current random segment. */
    double valueAt (int shape, double at) const noexcept;
};
} // namespace rig
