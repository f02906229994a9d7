#pragma once

#include "rig/dsp/Biquad.h"
#include "rig/dsp/FloatLanes.h"

#include <algorithm>
#include <cmath>

namespace rig
{
/**
    Designs by the bilinear transform's tan(pi f / rate) with the shelf's slope fixed (no Q): the diffuse reverb's
    late lines were voiced on these shelves. A gain of 0 dB or more boosts, below it the boost's inverse cuts.
    Inline, like the section below, so that they are built for the vector unit of the blocks that use them.
*/
namespace bilinear
{
    namespace detail
    {
        // Shelf terms: `shelf` carries the gain, `flat` the same filter at unity; a cut takes the boost's inverse.
        struct ShelfTerms
        {
            double shelf, shelfMid, shelfBack, flat, flatMid, flatBack;
        };

        inline BiquadCoefficients fromShelf (const ShelfTerms& t, double gainDb)
        {
            const bool boost = gainDb >= 0.0;
            const double norm = 1.0 / (boost ? t.flat : t.shelf);
            return { (float) ((boost ? t.shelf : t.flat) * norm), (float) ((boost ? t.shelfMid : t.flatMid) * norm),
                     (float) ((boost ? t.shelfBack : t.flatBack) * norm),
                     (float) ((boost ? t.flatMid : t.shelfMid) * norm),
                     (float) ((boost ? t.flatBack : t.shelfBack) * norm) };
        }

        constexpr double pi = 3.14159265358979323846;
    } // namespace detail

    inline BiquadCoefficients lowShelf (double sampleRate, double frequency, double gainDb)
    {
        const double K = std::tan (detail::pi * frequency / sampleRate);
        const double KK = K * K;
        const double A = std::pow (10.0, std::abs (gainDb) / 20.0);
        const double root2 = std::sqrt (2.0), root2A = std::sqrt (2.0 * A);
        return detail::fromShelf ({ 1.0 + root2A * K + A * KK, 2.0 * (A * KK - 1.0), 1.0 - root2A * K + A * KK,
                                    1.0 + root2 * K + KK, 2.0 * (KK - 1.0), 1.0 - root2 * K + KK },
                                  gainDb);
    }

    inline BiquadCoefficients highShelf (double sampleRate, double frequency, double gainDb)
    {
        const double K = std::tan (detail::pi * frequency / sampleRate);
        const double KK = K * K;
        const double A = std::pow (10.0, std::abs (gainDb) / 20.0);
        const double root2 = std::sqrt (2.0), root2A = std::sqrt (2.0 * A);
        return detail::fromShelf ({ A + root2A * K + KK, 2.0 * (KK - A), A - root2A * K + KK, 1.0 + root2 * K + KK,
                                    2.0 * (KK - 1.0), 1.0 - root2 * K + KK },
                                  gainDb);
    }
} // namespace bilinear

/**
    One biquad section in direct form I: the form the diffuse reverb's late lines were voiced in, which rounds
    otherwise than `Biquad`'s and so keeps their sound. Its sections run many at once, in pairs (`processPairs`).
    Audio thread for processing; allocates nothing.
*/
class DirectFormBiquad
{
public:
    /** Takes a new design; the memory stays. */
    void setCoefficients (const BiquadCoefficients& design) noexcept
    {
        b0 = design.b0, b1 = design.b1, b2 = design.b2, a1 = design.a1, a2 = design.a2;
    }

    /** Filters `count` samples in place. */
    void process (float* samples, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
            samples[i] = step (*this, samples[i]);
    }

    /**
        Signal k in place through `firsts[k]` then `seconds[k]`, for many signals at once, eight side by side
        and both sections in one pass: the recursions overlap instead of queueing. A null section leaves its
        signal as it is.
    */
    static void processPairs (DirectFormBiquad* const* firsts, DirectFormBiquad* const* seconds, float* const* signals,
                              int signalCount, int count) noexcept
    {
        using dsp::Floats;
        using dsp::lanes;
        for (int base = 0; base < signalCount; base += lanes)
        {
            const int used = std::min (lanes, signalCount - base);
            Lanes first (firsts + base, used), second (seconds + base, used);
            // Up to eight samples of eight signals at a time, turned so that each vector holds one sample of
            // every signal; lanes without a signal carry silence.
            const auto eight = [&] (Floats (&block)[lanes], int samples) {
                dsp::transpose (block);
                for (int i = 0; i < samples; ++i)
                    block[i] = step (second, step (first, block[i]));
                dsp::transpose (block);
            };
            int start = 0;
            for (; start + lanes <= count; start += lanes)
            {
                Floats block[lanes] {};
                for (int l = 0; l < used; ++l)
                    block[l] = dsp::load (signals[base + l] + start);
                eight (block, lanes);
                for (int l = 0; l < used; ++l)
                    dsp::store (signals[base + l] + start, block[l]);
            }
            if (const int rest = count - start; rest > 0)
            {
                Floats block[lanes] {};
                for (int l = 0; l < used; ++l)
                    for (int i = 0; i < rest; ++i)
                        block[l][i] = signals[base + l][start + i];
                eight (block, rest);
                for (int l = 0; l < used; ++l)
                    for (int i = 0; i < rest; ++i)
                        signals[base + l][start + i] = block[l][i];
            }
            first.keep (firsts + base, used);
            second.keep (seconds + base, used);
        }
    }

    /** Zeroes the section's memory; keeps its design. */
    void reset() noexcept { x1 = x2 = y1 = y2 = 0.0f; }

private:
    // Eight sections' designs and memories, a lane each; lanes without a section pass their input unchanged.
    struct Lanes
    {
        Lanes (DirectFormBiquad* const* sections, int used) noexcept
        {
            for (int l = 0; l < used; ++l)
                if (const DirectFormBiquad* f = sections[l])
                {
                    b0[l] = f->b0, b1[l] = f->b1, b2[l] = f->b2, a1[l] = f->a1, a2[l] = f->a2;
                    x1[l] = f->x1, x2[l] = f->x2, y1[l] = f->y1, y2[l] = f->y2;
                }
        }

        void keep (DirectFormBiquad* const* sections, int used) const noexcept
        {
            for (int l = 0; l < used; ++l)
                if (DirectFormBiquad* f = sections[l])
                    f->x1 = x1[l], f->x2 = x2[l], f->y1 = y1[l], f->y2 = y2[l];
        }

        dsp::Floats b0 = dsp::Floats {} + 1.0f, b1 {}, b2 {}, a1 {}, a2 {};
        dsp::Floats x1 {}, x2 {}, y1 {}, y2 {};
    };

    // One step of the recursion of `section`, a single one (float) or eight side by side (lanes of floats).
    template <typename Sample, typename Section>
    static Sample step (Section& section, Sample x) noexcept
    {
        const Sample y = section.b0 * x + section.b1 * section.x1 + section.b2 * section.x2 - section.a1 * section.y1
                         - section.a2 * section.y2;
        section.x2 = section.x1;
        section.x1 = x;
        section.y2 = section.y1;
        section.y1 = y;
        return y;
    }

    // The design passes its input unchanged until the first `setCoefficients`.
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
};
} // namespace rig
