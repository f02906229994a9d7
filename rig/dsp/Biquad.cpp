/*
 * Turns a sample rate, a frequency and a shape into the five coefficients of a second-order filter
 * section. Each function takes the cosine and sine of the frequency's angle, derives a bandwidth
 * term alpha from the sine, and hands six raw coefficients to one helper that scales them. The
 * work is done in double and narrowed to float at the end. Nothing is kept between calls.
 */
#include "rig/dsp/Biquad.h"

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
        // At 48000 Hz the frequency is held within 1 to 23520 Hz, so the sine stays above zero and
        // alpha cannot vanish. The sample rate must be above about 2.04 Hz, or the clamp's bounds
        // cross.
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
        // Dividing by a0 makes the leading feedback coefficient 1, so it is not stored.
        return { (float) (b0 / a0), (float) (b1 / a0), (float) (b2 / a0), (float) (a1 / a0), (float) (a2 / a0) };
    }
} // namespace

BiquadCoefficients lowPass (double sampleRate, double frequency, double q)
{
    const auto [c, s] = angleOf (sampleRate, frequency);
    // q must be above zero: it divides here, and a positive alpha keeps the poles inside the unit
    // circle.
    const double alpha = s / (2.0 * q);
    return normalised ((1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

BiquadCoefficients highPass (double sampleRate, double frequency, double q)
{
    const auto [c, s] = angleOf (sampleRate, frequency);
    const double alpha = s / (2.0 * q);
    // The three feedforward terms sum to zero, so a constant input is removed entirely.
    return normalised ((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

BiquadCoefficients bandPass (double sampleRate, double frequency, double q)
{
    const auto [c, s] = angleOf (sampleRate, frequency);
    const double alpha = s / (2.0 * q);
    // The gain at the centre is 1 whatever q is; q only sets the width.
    return normalised (alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

BiquadCoefficients notch (double sampleRate, double frequency, double q)
{
    const auto [c, s] = angleOf (sampleRate, frequency);
    const double alpha = s / (2.0 * q);
    // The zeros lie on the unit circle at the angle itself, so that frequency is cancelled.
    return normalised (1.0, -2.0 * c, 1.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

BiquadCoefficients allPass (double sampleRate, double frequency, double q)
{
    const auto [c, s] = angleOf (sampleRate, frequency);
    const double alpha = s / (2.0 * q);
    // The numerator is the denominator in reverse order, which leaves every level alone and turns
    // only the phase.
    return normalised (1.0 - alpha, -2.0 * c, 1.0 + alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

BiquadCoefficients peak (double sampleRate, double frequency, double q, double gainDb)
{
    if (isUnity (gainDb))
        return {};
    const auto [c, s] = angleOf (sampleRate, frequency);
    // Divided by 40, not 20, because the gain at the centre is a squared: 12 dB gives a of about
    // 1.995 and a gain of about 3.98.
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
    // A slope above 0 and up to 1 keeps the root's argument at 2 or more; a steeper one with a
    // large gain can make it negative and the coefficients NaN.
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
    // The low shelf mirrored in frequency: the cosine and the two middle coefficients change sign.
    return normalised (a * ((a + 1.0) + (a - 1.0) * c + twoRootAAlpha),
                       -2.0 * a * ((a - 1.0) + (a + 1.0) * c),
                       a * ((a + 1.0) + (a - 1.0) * c - twoRootAAlpha),
                       (a + 1.0) - (a - 1.0) * c + twoRootAAlpha,
                       2.0 * ((a - 1.0) - (a + 1.0) * c),
                       (a + 1.0) - (a - 1.0) * c - twoRootAAlpha);
}
} // namespace rig::cookbook
