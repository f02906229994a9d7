#pragma once

#include "rig/dsp/FloatLanes.h"

#include <algorithm>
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
    using Floats = rig::dsp::Floats;
    using Ints = rig::dsp::Ints;
    static constexpr int lanes = rig::dsp::lanes;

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
            Floats d = rig::dsp::cycleSine (rig::dsp::load (phases + k)) * depth + centre;
            d = d <= 0.0f ? rig::dsp::broadcast (atZero) : d;
            d = d > longest ? rig::dsp::broadcast (longest) : d;
            const Ints whole = __builtin_convertvector (d, Ints);
            const Floats frac = d - __builtin_convertvector (whole, Floats);
            std::memcpy (wholes + k, &whole, sizeof whole);
            rig::dsp::store (gainsA + k, 1.0f - frac);
            rig::dsp::store (gainsB + k, frac);
        }
    }

    /**
        Runs the first of `updates` placed updates that go eight samples at once in straight stretches of a
        ring of `length`: each a whole update of eight samples from `sample` (of `count`), its write of eight
        at `write` ending at or before the ring's end, its delay in [`shortest`, `beyond`), its read at the
        whole delay and the one a sample further back both straight. Calls `eight (update, write, read,
        sample)` for each, moving `write` (wrapped) and `sample` on by eight; returns how many it ran.
    */
    template <typename Eight>
    [[gnu::always_inline]] int RunStraight (int updates, int& write, int length, int& sample, int count, int shortest, int beyond,
                     Eight eight) const noexcept
    {
        // Writes of the first `clear` updates all end at or before the ring's end.
        const int clear = std::min ({ updates, (count - sample) / lanes, (length - write) / lanes });
        int k = 0;
        for (; k < clear; ++k)
        {
            const int back = wholes[k];
            int read = write - back;
            if (read < 0)
                read += length;
            // One unsigned comparison each for the delay's range and the read's.
            if ((unsigned) (back - shortest) >= (unsigned) (beyond - shortest) || (unsigned) (read - 1) > (unsigned) (length - lanes - 1))
                break;
            eight (k, write, read, sample);
            write += lanes;
            sample += lanes;
        }
        if (write == length)
            write = 0;
        return k;
    }

    int Whole (int update) const noexcept { return wholes[update]; }
    float GainA (int update) const noexcept { return gainsA[update]; }
    float GainB (int update) const noexcept { return gainsB[update]; }

private:
    int wholes[most];
    float gainsA[most], gainsB[most];
};
} // namespace Cloudseed
