#include "rig/dsp/Biquad.h"

#include "rig/dsp/FloatLanes.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace rig::cookbook
{
namespace
{
    struct Angle
    {
        double cosW, sinW;
    };

    Angle angleOf (double sampleRate, double frequency)
    {
        const double f = std::clamp (frequency, 1.0, 0.49 * sampleRate);
        const double w = juce::MathConstants<double>::twoPi * f / sampleRate;
        return { std::cos (w), std::sin (w) };
    }

    // At 0 dB a peak's or shelf's zeros cancel its poles, but only in exact arithmetic: with the states
    // running, fused multiply-adds leave a residue that the poles ring with. The identity is the same
    // filter and passes the signal bit for bit.
    bool isUnity (double gainDb) { return gainDb == 0.0; }

    BiquadCoefficients normalised (double b0, double b1, double b2, double a0, double a1, double a2)
    {
        return { (float) (b0 / a0), (float) (b1 / a0), (float) (b2 / a0), (float) (a1 / a0), (float) (a2 / a0) };
    }
} // namespace

BiquadCoefficients lowPass (double sampleRate, double frequency, double q)
{
    const auto [c, s] = angleOf (sampleRate, frequency);
    const double alpha = s / (2.0 * q);
    return normalised ((1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

BiquadCoefficients highPass (double sampleRate, double frequency, double q)
{
    const auto [c, s] = angleOf (sampleRate, frequency);
    const double alpha = s / (2.0 * q);
    return normalised ((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

BiquadCoefficients bandPass (double sampleRate, double frequency, double q)
{
    const auto [c, s] = angleOf (sampleRate, frequency);
    const double alpha = s / (2.0 * q);
    return normalised (alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

BiquadCoefficients notch (double sampleRate, double frequency, double q)
{
    const auto [c, s] = angleOf (sampleRate, frequency);
    const double alpha = s / (2.0 * q);
    return normalised (1.0, -2.0 * c, 1.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

BiquadCoefficients allPass (double sampleRate, double frequency, double q)
{
    const auto [c, s] = angleOf (sampleRate, frequency);
    const double alpha = s / (2.0 * q);
    return normalised (1.0 - alpha, -2.0 * c, 1.0 + alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

BiquadCoefficients peak (double sampleRate, double frequency, double q, double gainDb)
{
    if (isUnity (gainDb))
        return {};
    const auto [c, s] = angleOf (sampleRate, frequency);
    const double a = std::pow (10.0, gainDb / 40.0);
    const double alpha = s / (2.0 * q);
    return normalised (1.0 + alpha * a, -2.0 * c, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * c, 1.0 - alpha / a);
}

BiquadCoefficients lowShelf (double sampleRate, double frequency, double slope, double gainDb)
{
    if (isUnity (gainDb))
        return {};
    const auto [c, s] = angleOf (sampleRate, frequency);
    const double a = std::pow (10.0, gainDb / 40.0);
    const double alpha = s / 2.0 * std::sqrt ((a + 1.0 / a) * (1.0 / slope - 1.0) + 2.0);
    const double twoRootAAlpha = 2.0 * std::sqrt (a) * alpha;
    return normalised (a * ((a + 1.0) - (a - 1.0) * c + twoRootAAlpha),
                       2.0 * a * ((a - 1.0) - (a + 1.0) * c),
                       a * ((a + 1.0) - (a - 1.0) * c - twoRootAAlpha),
                       (a + 1.0) + (a - 1.0) * c + twoRootAAlpha,
                       -2.0 * ((a - 1.0) + (a + 1.0) * c),
                       (a + 1.0) + (a - 1.0) * c - twoRootAAlpha);
}

BiquadCoefficients highShelf (double sampleRate, double frequency, double slope, double gainDb)
{
    if (isUnity (gainDb))
        return {};
    const auto [c, s] = angleOf (sampleRate, frequency);
    const double a = std::pow (10.0, gainDb / 40.0);
    const double alpha = s / 2.0 * std::sqrt ((a + 1.0 / a) * (1.0 / slope - 1.0) + 2.0);
    const double twoRootAAlpha = 2.0 * std::sqrt (a) * alpha;
    return normalised (a * ((a + 1.0) + (a - 1.0) * c + twoRootAAlpha),
                       -2.0 * a * ((a - 1.0) + (a + 1.0) * c),
                       a * ((a + 1.0) + (a - 1.0) * c - twoRootAAlpha),
                       (a + 1.0) - (a - 1.0) * c + twoRootAAlpha,
                       2.0 * ((a - 1.0) - (a + 1.0) * c),
                       (a + 1.0) - (a - 1.0) * c - twoRootAAlpha);
}
} // namespace rig::cookbook

namespace rig::bilinear
{
namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Shelf terms: `shelf` carries the gain, `flat` the same filter at unity; a cut takes the boost's inverse.
    struct ShelfTerms
    {
        double shelf, shelfMid, shelfBack, flat, flatMid, flatBack;
    };

    BiquadCoefficients fromShelf (const ShelfTerms& t, double gainDb)
    {
        const bool boost = gainDb >= 0.0;
        const double norm = 1.0 / (boost ? t.flat : t.shelf);
        return { (float) ((boost ? t.shelf : t.flat) * norm), (float) ((boost ? t.shelfMid : t.flatMid) * norm),
                 (float) ((boost ? t.shelfBack : t.flatBack) * norm), (float) ((boost ? t.flatMid : t.shelfMid) * norm),
                 (float) ((boost ? t.flatBack : t.shelfBack) * norm) };
    }
} // namespace

BiquadCoefficients lowShelf (double sampleRate, double frequency, double gainDb)
{
    const double K = std::tan (pi * frequency / sampleRate);
    const double KK = K * K;
    const double A = std::pow (10.0, std::abs (gainDb) / 20.0);
    const double root2 = std::sqrt (2.0), root2A = std::sqrt (2.0 * A);
    return fromShelf ({ 1.0 + root2A * K + A * KK, 2.0 * (A * KK - 1.0), 1.0 - root2A * K + A * KK, 1.0 + root2 * K + KK,
                        2.0 * (KK - 1.0), 1.0 - root2 * K + KK },
                      gainDb);
}

BiquadCoefficients highShelf (double sampleRate, double frequency, double gainDb)
{
    const double K = std::tan (pi * frequency / sampleRate);
    const double KK = K * K;
    const double A = std::pow (10.0, std::abs (gainDb) / 20.0);
    const double root2 = std::sqrt (2.0), root2A = std::sqrt (2.0 * A);
    return fromShelf ({ A + root2A * K + KK, 2.0 * (KK - A), A - root2A * K + KK, 1.0 + root2 * K + KK, 2.0 * (KK - 1.0),
                        1.0 - root2 * K + KK },
                      gainDb);
}
} // namespace rig::bilinear

namespace rig
{
using dsp::Floats;
using dsp::lanes;

void DirectFormBiquad::process (float* samples, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        samples[i] = step (*this, samples[i]);
}

// Eight sections' designs and memories, a lane each; lanes without a section pass their input unchanged.
struct DirectFormBiquad::Lanes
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

    Floats b0 = Floats {} + 1.0f, b1 {}, b2 {}, a1 {}, a2 {};
    Floats x1 {}, x2 {}, y1 {}, y2 {};
};

void DirectFormBiquad::processPairs (DirectFormBiquad* const* firsts, DirectFormBiquad* const* seconds,
                                     float* const* signals, int signalCount, int count) noexcept
{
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
} // namespace rig
