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
        // A local phase stays in a register; the owner's would be stored and reloaded every step.
        float at = phase;
        for (int k = 0; k < updates; ++k)
        {
            at += step;
            if (at > 1.0f)
                at = std::fmod (at, 1.0f);
            phases[k] = at;
        }
        phase = at;
        for (int k = updates; k % lanes != 0; ++k)
            phases[k] = 0.0f;
        for (int k = 0; k < updates; k += lanes)
        {
            Floats d = rig::dsp::cycleSine (rig::dsp::load (phases + k)) * depth + centre;
            d = d <= 0.0f ? rig::dsp::broadcast (atZero) : d;
            Store (k, d > longest ? rig::dsp::broadcast (longest) : d);
        }
    }

    /**
        `Place` for up to eight modulators side by side, modulator l in lane l with its own `phases[l]`,
        `steps[l]`, `depths[l]` and `centres[l]`: afterwards `out[l]` holds what `Place` would have placed for
        it, and `phases[l]` has moved on as there. A phase past 1 is brought back by its whole part, which for
        phases that only grow is exactly what `std::fmod` gives.
    */
    static void PlaceSideBySide (Floats& phases, Floats steps, Floats depths, Floats centres, float atZero, float longest,
                                 int updates, ReadDelays* out, int modulators) noexcept
    {
        Floats at = phases;
        for (int base = 0; base < updates; base += lanes)
        {
            // Row j holds update base + j of every modulator; turned, row l holds modulator l's eight updates.
            Floats rows[lanes];
            const int placing = std::min (lanes, updates - base);
            for (int j = 0; j < lanes; ++j)
            {
                if (j < placing)
                {
                    at += steps;
                    at = at > 1.0f ? at - rig::dsp::floor (at) : at;
                }
                Floats d = rig::dsp::cycleSine (j < placing ? at : Floats {}) * depths + centres;
                d = d <= 0.0f ? rig::dsp::broadcast (atZero) : d;
                rows[j] = d > longest ? rig::dsp::broadcast (longest) : d;
            }
            rig::dsp::transpose (rows);
            for (int l = 0; l < modulators; ++l)
                out[l].Store (base, rows[l]);
        }
        phases = at;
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
        using UInts = unsigned __attribute__ ((vector_size (sizeof (Ints))));
        // Writes of the first `clear` updates all end at or before the ring's end.
        const int clear = std::min ({ updates, (count - sample) / lanes, (length - write) / lanes });
        const Ints ahead = { 0, 1, 2, 3, 4, 5, 6, 7 };
        static_assert (lanes == 8);
        // The reads of eight updates are placed and checked side by side; the run stops at the first that
        // is not straight.
        int k = 0;
        while (k < clear)
        {
            Ints back;
            std::memcpy (&back, wholes + k, sizeof back);
            Ints read = write + ahead * lanes - back;
            read = read < 0 ? read + length : read;
            // One unsigned comparison each for the delay's range and the read's.
            const Ints outside = ((UInts) (back - shortest) >= (UInts {} + (unsigned) (beyond - shortest)))
                                 | ((UInts) (read - 1) > (UInts {} + (unsigned) (length - lanes - 1)))
                                 | (ahead >= clear - k);
            const int run = __builtin_ctz ((unsigned) rig::dsp::laneBits (outside) | (1u << lanes));
            for (int j = 0; j < run; ++j)
            {
                eight (k + j, write, read[j], sample);
                write += lanes;
                sample += lanes;
            }
            k += run;
            if (run < lanes)
                break;
        }
        if (write == length)
            write = 0;
        return k;
    }

    /**
        Moves a modulator that updates every eight samples on by `count` samples without placing any read:
        `phase` takes the steps of `step` that `Place` would give it over them, and `samplesSinceUpdate` (up to
        eight) follows. A channel resting in silence keeps its modulation where running would have brought it.
    */
    static void Skip (float& phase, float step, int& samplesSinceUpdate, int count) noexcept
    {
        float at = phase;
        for (int i = 0; i < count;)
        {
            if (samplesSinceUpdate < lanes)
            {
                const int run = std::min (count - i, lanes - samplesSinceUpdate);
                samplesSinceUpdate += run;
                i += run;
                continue;
            }
            at += step;
            if (at > 1.0f)
                at = std::fmod (at, 1.0f);
            samplesSinceUpdate = std::min (count - i, lanes);
            i += samplesSinceUpdate;
        }
        phase = at;
    }

    int Whole (int update) const noexcept { return wholes[update]; }
    float GainA (int update) const noexcept { return gainsA[update]; }
    float GainB (int update) const noexcept { return gainsB[update]; }

private:
    // Updates [first, first + 8) at delays `d`, each a whole sample and the gains of it and the one behind.
    void Store (int first, Floats d) noexcept
    {
        const Ints whole = __builtin_convertvector (d, Ints);
        const Floats frac = d - __builtin_convertvector (whole, Floats);
        std::memcpy (wholes + first, &whole, sizeof whole);
        rig::dsp::store (gainsA + first, 1.0f - frac);
        rig::dsp::store (gainsB + first, frac);
    }

    int wholes[most];
    float gainsA[most], gainsB[most];
};
} // namespace Cloudseed
