#pragma once

#include "rig/blocks/Cloudseed/Lanes.h"

#include <cmath>
#include <cstring>

namespace Cloudseed
{
/**
    The read positions of a run of modulation updates, placed together: the phases follow one another, but the
    sines and delays from them are independent and computed eight side by side. Each update's delay is a whole
    number of samples and the gains of that sample and the one behind it.
*/
class ReadDelays
{
public:
    /** Most updates placed at once: a whole number of lanes. */
    static constexpr int most = 32;

    /**
        Advances `phase` by `updates` (at most `most`) steps of `step` cycles, bringing it back below 1 when it
        passes 1, and places each delay sin(2 pi phase) x `depth` + `centre`: one at or below 0 becomes
        `atZero`, one beyond `longest` becomes `longest`.
    */
    void Place (float& phase, float step, float depth, float centre, float atZero, float longest, int updates) noexcept
    {
        float phases[most];
        for (int k = 0; k < updates; ++k)
        {
            phase += step;
            if (phase > 1.0f)
                phase = std::fmod (phase, 1.0f);
            phases[k] = phase;
        }
        for (int k = updates; k % lanes != 0; ++k)
            phases[k] = 0.0f;
        for (int k = 0; k < updates; k += lanes)
        {
            Float8 d = cycleSine8 (load8 (phases + k)) * depth + centre;
            d = select8 (d <= 0.0f, Float8 {} + atZero, d);
            d = select8 (d > longest, Float8 {} + longest, d);
            const Int8 whole = __builtin_convertvector (d, Int8);
            const Float8 frac = d - __builtin_convertvector (whole, Float8);
            std::memcpy (wholes + k, &whole, sizeof whole);
            store8 (gainsA + k, 1.0f - frac);
            store8 (gainsB + k, frac);
        }
    }

    int Whole (int update) const noexcept { return wholes[update]; }
    float GainA (int update) const noexcept { return gainsA[update]; }
    float GainB (int update) const noexcept { return gainsB[update]; }

private:
    int wholes[most];
    float gainsA[most], gainsB[most];
};
} // namespace Cloudseed
