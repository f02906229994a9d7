#pragma once

#include "rig/dsp/Lcg.h"

#include <cstdint>

namespace rig
{
/**
    The modulation blocks' low-frequency oscillator: a phase accumulator in cycles with seven shapes, one of
    them a random walk eased from one random value to the next by a half cosine.

    Each step returns the shape at the phase the step started from, so a freshly reset generator gives the
    value at phase 0 first. The owner sets the increment (cycles per sample) before stepping.
*/
class Lfo
{
public:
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

    /** How far each step moves the phase, in cycles per sample. */
    void setIncrement (double cyclesPerSample) noexcept { increment = cyclesPerSample; }

    /** Moves the phase to `cycles` (0 up to but not including 1); the random segment stays where it is. */
    void setPhase (double cycles) noexcept { phaseCycles = cycles; }
    double phase() const noexcept { return phaseCycles; }

    /** Starts the random shape's draws again from `seed`. */
    void seedRandom (std::uint32_t seed) noexcept { random.reseed (seed); }

    /** Steps one sample and returns `shape` (any value outside 1..6 is the sine) at the phase before the step. */
    float next (int shape) noexcept;

    /** The shape's value at phase `at`, with this generator's current random segment. */
    double valueAt (int shape, double at) const noexcept;

private:
    double phaseCycles = 0.0;
    double increment = 0.0;
    // The two ends of the random shape's current segment.
    double previousRandom = 0.0;
    double currentRandom = 0.0;
    Lcg random { 12345u };
};
} // namespace rig
