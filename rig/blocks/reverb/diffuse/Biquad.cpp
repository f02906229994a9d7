/*
 * Designs second-order and one-pole filters and runs them, either one filter over one signal or
 * pairs in series over many signals at once. Update turns kind, frequency, Q and gain into five
 * coefficients, which the processing methods then use with the filter's last two inputs and
 * outputs. ProcessCascades copies coefficients and memories into vector lanes, runs them and
 * writes the memories back, so it can alternate with Process on the same filter without losing the
 * signal's state.
 */
#include "rig/blocks/reverb/diffuse/Biquad.h"

#include "rig/dsp/FloatLanes.h"

#include <algorithm>
#include <cmath>

namespace Cloudseed
{
using rig::dsp::Floats;
using rig::dsp::lanes;
using rig::dsp::load;
using rig::dsp::store;
using rig::dsp::transpose;

namespace
{
    constexpr double pi = 3.14159265358979323846;
}

void Biquad::Update()
{
    // The frequency warped for the bilinear transform. K is 1 at a quarter of the sample rate and
    // grows without bound towards half of it, so the frequency must stay below that.
    const double K = std::tan (pi * frequency / sampleRate);
    const double KK = K * K;
    // Taken from the size of the gain alone, so A is at least 1; +6 dB and -6 dB both give about
    // 1.995, and boost decides which way it is applied.
    const double A = std::pow (10.0, std::abs ((double) gainDb) / 20.0);
    const double Q = q;
    const bool boost = gainDb >= 0.0f;
    const double root2 = std::sqrt (2.0);
    const double root2A = std::sqrt (2.0 * A);

    double nb0, nb1, nb2, na1, na2;
    switch (kind)
    {
        case BiquadKind::OnePoleLowPass:
        {
            const double x = std::exp (-2.0 * pi * frequency / sampleRate);
            // The pole sits at x, and b0 = 1 - x makes the gain for a constant signal (1 - x) / (1
            // - x) = 1.
            nb0 = 1.0 - x, nb1 = 0.0, nb2 = 0.0, na1 = -x, na2 = 0.0;
            break;
        }
        case BiquadKind::OnePoleHighPass:
        {
            const double x = std::exp (-2.0 * pi * frequency / sampleRate);
            nb0 = -x, nb1 = x, nb2 = 0.0, na1 = -x, na2 = 0.0;
            break;
        }
        case BiquadKind::LowPass:
        case BiquadKind::HighPass:
        case BiquadKind::BandPass:
        case BiquadKind::Notch:
        {
            // Dividing by the leading denominator term lets the filter do without a sixth
            // coefficient. These four kinds share their denominator and differ only in the
            // numerator.
            const double norm = 1.0 / (1.0 + K / Q + KK);
            na1 = 2.0 * (KK - 1.0) * norm;
            na2 = (1.0 - K / Q + KK) * norm;
            // The comma expressions run from left to right, so nb0 is set before nb1 and nb2 use
            // it.
            if (kind == BiquadKind::LowPass)
                nb0 = KK * norm, nb1 = 2.0 * nb0, nb2 = nb0;
            else if (kind == BiquadKind::HighPass)
                nb0 = norm, nb1 = -2.0 * norm, nb2 = norm;
            else if (kind == BiquadKind::BandPass)
                nb0 = K / Q * norm, nb1 = 0.0, nb2 = -nb0;
            else
                nb0 = (1.0 + KK) * norm, nb1 = na1, nb2 = nb0;
            break;
        }
        case BiquadKind::Peak:
        {
            // A cut is the boost's inverse: numerator and denominator trade places.
            const double wide = 1.0 + A / Q * K + KK, narrow = 1.0 + K / Q + KK;
            const double wideBack = 1.0 - A / Q * K + KK, narrowBack = 1.0 - K / Q + KK;
            const double norm = 1.0 / (boost ? narrow : wide);
            nb0 = (boost ? wide : narrow) * norm;
            // The middle term is the same above and below, so it needs no exchange between boost
            // and cut.
            nb1 = na1 = 2.0 * (KK - 1.0) * norm;
            nb2 = (boost ? wideBack : narrowBack) * norm;
            na2 = (boost ? narrowBack : wideBack) * norm;
            break;
        }
        case BiquadKind::LowShelf:
        {
            // The shelves use a fixed root of two where the other second-order kinds use Q, so Q
            // has no effect here. At zero frequency a boost comes to 4 * A * KK / (4 * KK) = A,
            // and a cut to 1 / A.
            const double shelf = 1.0 + root2A * K + A * KK, flat = 1.0 + root2 * K + KK;
            const double shelfBack = 1.0 - root2A * K + A * KK, flatBack = 1.0 - root2 * K + KK;
            const double shelfMid = 2.0 * (A * KK - 1.0), flatMid = 2.0 * (KK - 1.0);
            const double norm = 1.0 / (boost ? flat : shelf);
            nb0 = (boost ? shelf : flat) * norm;
            nb1 = (boost ? shelfMid : flatMid) * norm;
            nb2 = (boost ? shelfBack : flatBack) * norm;
            na1 = (boost ? flatMid : shelfMid) * norm;
            na2 = (boost ? flatBack : shelfBack) * norm;
            break;
        }
        case BiquadKind::HighShelf:
        {
            // Here A weights the constant terms instead of KK, which moves the gain to the top: A
            // at half the sample rate and 1 at zero frequency.
            const double shelf = A + root2A * K + KK, flat = 1.0 + root2 * K + KK;
            const double shelfBack = A - root2A * K + KK, flatBack = 1.0 - root2 * K + KK;
            const double shelfMid = 2.0 * (KK - A), flatMid = 2.0 * (KK - 1.0);
            const double norm = 1.0 / (boost ? flat : shelf);
            nb0 = (boost ? shelf : flat) * norm;
            nb1 = (boost ? shelfMid : flatMid) * norm;
            nb2 = (boost ? shelfBack : flatBack) * norm;
            na1 = (boost ? flatMid : shelfMid) * norm;
            na2 = (boost ? flatBack : shelfBack) * norm;
            break;
        }
        default:
            // An unknown kind keeps the previous coefficients.
            return;
    }

    // Calculated in double and narrowed only here. The signal memories are left alone, so a
    // redesign in mid-signal carries on from the current state.
    b0 = (float) nb0, b1 = (float) nb1, b2 = (float) nb2, a1 = (float) na1, a2 = (float) na2;
}

void Biquad::Process (float* samples, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        samples[i] = Step (*this, samples[i]);
}

// Eight filters' designs and memories, a lane each; lanes without a filter pass their input unchanged.
struct Biquad::Lanes
{
    Lanes (Biquad* const* filters, int used) noexcept
    {
        // A null filter leaves its lane at the defaults below, b0 = 1 and the rest 0, which is
        // what passes the input through.
        for (int l = 0; l < used; ++l)
            if (const Biquad* f = filters[l])
            {
                b0[l] = f->b0, b1[l] = f->b1, b2[l] = f->b2, a1[l] = f->a1, a2[l] = f->a2;
                x1[l] = f->x1, x2[l] = f->x2, y1[l] = f->y1, y2[l] = f->y2;
            }
    }

    // Only the memories go back, as processing does not alter the coefficients.
    void Keep (Biquad* const* filters, int used) const noexcept
    {
        for (int l = 0; l < used; ++l)
            if (Biquad* f = filters[l])
                f->x1 = x1[l], f->x2 = x2[l], f->y1 = y1[l], f->y2 = y2[l];
    }

    Floats b0 = Floats {} + 1.0f, b1 {}, b2 {}, a1 {}, a2 {};
    Floats x1 {}, x2 {}, y1 {}, y2 {};
};

// Entries of firsts and seconds may be null, but a filter must not serve two signals: each lane
// works on its own copy of the memory, and the last one written back would win.
void Biquad::ProcessCascades (Biquad* const* firsts, Biquad* const* seconds, float* const* signals, int signalCount,
                              int count) noexcept
{
    for (int base = 0; base < signalCount; base += lanes)
    {
        const int used = std::min (lanes, signalCount - base);
        Lanes first (firsts + base, used), second (seconds + base, used);
        // Up to eight samples of eight signals at a time, turned so that each vector holds one sample of
        // every signal; lanes without a signal carry silence.
        const auto eight = [&] (Floats (&block)[lanes], int samples) {
            // Before the turn each vector holds one signal's samples. Turning a second time
            // restores that layout for storing.
            transpose (block);
            // Samples must go in time order, since each step depends on the memories left by the
            // one before.
            for (int i = 0; i < samples; ++i)
                block[i] = Step (second, Step (first, block[i]));
            transpose (block);
        };
        int start = 0;
        for (; start + lanes <= count; start += lanes)
        {
            Floats block[lanes] {};
            for (int l = 0; l < used; ++l)
                block[l] = load (signals[base + l] + start);
            eight (block, lanes);
            for (int l = 0; l < used; ++l)
                store (signals[base + l] + start, block[l]);
        }
        // A count of 20 leaves 4 samples here. They are copied singly because a full vector load
        // or store would run past the end of the signal, and only those 4 are stepped, so the
        // padding never reaches the filter memories.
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
        first.Keep (firsts + base, used);
        second.Keep (seconds + base, used);
    }
}

void Biquad::ClearBuffers() noexcept
{
    // The coefficients stay, so the filter can run on at once from silence.
    x1 = x2 = y1 = y2 = 0.0f;
}
} // namespace Cloudseed
