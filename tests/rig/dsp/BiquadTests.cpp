/*
 * Checks second-order filter sections in two ways. Designs are judged on their coefficients alone,
 * by evaluating the transfer function at one frequency and comparing decibels within a tolerance.
 * Running filters are judged on samples, against a hand-worked impulse response, the unchanged
 * input, or the same signal sent through separate sections one at a time. Sections carry state
 * between samples, so both sides of such a comparison need their own sections and their own copy
 * of the signal, set up alike before either runs.
 */
#include "rig/dsp/Biquad.h"
#include "rig/dsp/DirectFormBiquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
// Magnitude response in dB of one biquad at frequency f.
double responseDb (const rig::BiquadCoefficients& c, double f, double rate)
{
    // One sample of delay, e^(-jw), so the polynomials below use its positive powers. At 1000 Hz
    // and a rate of 48000 the angle is -0.1309 radians.
    const auto z = std::polar (1.0, -2.0 * M_PI * f / rate);
    const auto num = (double) c.b0 + (double) c.b1 * z + (double) c.b2 * z * z;
    // The leading 1.0 stands for a0: the coefficients are taken as already divided by it, with a1
    // and a2 signed as in the denominator, hence subtracted in the difference equation.
    const auto den = 1.0 + (double) c.a1 * z + (double) c.a2 * z * z;
    return 20.0 * std::log10 (std::abs (num / den));
}
} // namespace

TEST (Biquad, CookbookDesignsHaveTheirTextbookGains)
{
    constexpr double rate = 48000.0;
    struct Case
    {
        const char* name;
        rig::BiquadCoefficients c;
        double frequency;
        double expectedDb;
        double tolerance;
    };
    // The -37.8 dB at 8000 Hz is more than three octaves at 12 dB because the bilinear transform
    // warps frequency: tan(pi/6) / tan(pi/48) = 8.81, and 40 log10(8.81) = 37.8. The notch row's
    // tolerance of 100 accepts anything from -220 to -20 dB, since the depth at the centre hangs
    // on coefficient rounding.
    const Case cases[] = {
        { "low-pass passes the bass", rig::cookbook::lowPass (rate, 1000, 0.7071), 50, 0.0, 0.05 },
        { "low-pass is -3 dB at the corner", rig::cookbook::lowPass (rate, 1000, 0.7071), 1000, -3.01, 0.05 },
        { "low-pass falls at least 12 dB an octave", rig::cookbook::lowPass (rate, 1000, 0.7071), 8000, -37.8, 0.2 },
        { "high-pass is -3 dB at the corner", rig::cookbook::highPass (rate, 200, 0.7071), 200, -3.01, 0.05 },
        { "high-pass passes the treble", rig::cookbook::highPass (rate, 200, 0.7071), 10000, 0.0, 0.05 },
        { "peak reaches its gain", rig::cookbook::peak (rate, 2000, 1.0, 6.0), 2000, 6.0, 0.01 },
        { "peak leaves far bands", rig::cookbook::peak (rate, 2000, 4.0, 6.0), 100, 0.0, 0.1 },
        { "low shelf lifts the bass", rig::cookbook::lowShelf (rate, 200, 1.0, -9.0), 20, -9.0, 0.1 },
        { "high shelf lifts the treble", rig::cookbook::highShelf (rate, 3000, 0.8, 4.0), 20000, 4.0, 0.2 },
        { "notch removes its centre", rig::cookbook::notch (rate, 1000, 2.0), 1000, -120.0, 100.0 },
        { "all-pass is flat", rig::cookbook::allPass (rate, 1000, 0.7), 5000, 0.0, 0.01 },
        { "band-pass peaks at 0 dB", rig::cookbook::bandPass (rate, 1000, 2.0), 1000, 0.0, 0.01 },
        { "frequency held below 0.49 x rate", rig::cookbook::lowPass (rate, 40000, 0.7071), 100, 0.0, 0.05 },
        { "bilinear low shelf cuts the bass", rig::bilinear::lowShelf (rate, 200, -4.0), 20, -4.0, 0.2 },
        { "bilinear low shelf lifts the bass", rig::bilinear::lowShelf (rate, 200, 6.0), 20, 6.0, 0.2 },
        { "bilinear low shelf leaves the treble", rig::bilinear::lowShelf (rate, 200, -4.0), 8000, 0.0, 0.1 },
        { "bilinear high shelf cuts the treble", rig::bilinear::highShelf (rate, 3500, -6.0), 20000, -6.0, 0.3 },
        { "bilinear high shelf leaves the bass", rig::bilinear::highShelf (rate, 3500, -6.0), 100, 0.0, 0.1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (responseDb (c.c, c.frequency, rate), c.expectedDb, c.tolerance);
    }
}

TEST (Biquad, RunsInTransposedDirectFormTwo)
{
    rig::Biquad biquad;
    // In the order b0, b1, b2, a1, a2. The third output, for example, is 0.125 + 0.5 * 0.5 - 0.25
    // * 0.5 = 0.25.
    biquad.setCoefficients ({ 0.5f, 0.25f, 0.125f, -0.5f, 0.25f });
    // Impulse response by the difference equation y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2].
    const float expected[] = { 0.5f, 0.5f, 0.25f, 0.0f, -0.0625f };
    for (int n = 0; n < 5; ++n)
        EXPECT_FLOAT_EQ (biquad.process (n == 0 ? 1.0f : 0.0f), expected[n]) << n;
    // Without this the tail would go on: the next output would be 0.5 * -0.0625 - 0.25 * 0 =
    // -0.03125.
    biquad.reset();
    // Two silent samples out of silence in show that both states were cleared.
    EXPECT_EQ (biquad.process (0.0f), 0.0f);
    // The second state reaches the output one sample later than the first, so a single silent
    // sample would not reveal it.
    EXPECT_EQ (biquad.process (0.0f), 0.0f);
}

TEST (Biquad, CascadeMatchesOneSectionAfterAnother)
{
    rig::Biquad sections[3], alone[3];
    const rig::BiquadCoefficients designs[] = {
        rig::cookbook::highPass (48000.0, 80.0, 0.54),
        rig::cookbook::peak (48000.0, 900.0, 2.0, 7.0),
        rig::cookbook::lowPass (48000.0, 5000.0, 1.31),
    };
    for (int k = 0; k < 3; ++k)
    {
        sections[k].setCoefficients (designs[k]);
        alone[k].setCoefficients (designs[k]);
    }

    float cascaded[300], sequential[300];
    // The added impulse at sample 7 excites the whole band, where the sine alone would test little
    // beyond one frequency.
    for (int i = 0; i < 300; ++i)
        cascaded[i] = sequential[i] = (float) std::sin (i * 0.21) + (i == 7 ? 1.0f : 0.0f);
    rig::processCascade (sections, 3, cascaded, 300);
    for (auto& section : alone)
        section.process (sequential, 300);
    // Exact equality, not a tolerance: the cascade has to round as the separate sections do.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ (cascaded[i], sequential[i]) << i;
}

TEST (Biquad, PeaksAndShelvesAtZeroDecibelsPassTheSignalUnchanged)
{
    // At 0 dB a peak or shelf has equal numerator and denominator, so b0 = 1, b1 = a1 and b2 = a2,
    // and the feedback has to cancel the feedforward exactly for the samples to come out
    // unchanged.
    const rig::BiquadCoefficients designs[] = {
        rig::cookbook::peak (48000.0, 31.25, 1.1, 0.0),
        rig::cookbook::peak (48000.0, 9000.0, 8.0, 0.0),
        rig::cookbook::lowShelf (48000.0, 120.0, 0.8, 0.0),
        rig::cookbook::highShelf (44100.0, 2500.0, 0.7, 0.0),
    };
    for (const auto& c : designs)
    {
        rig::Biquad biquad;
        biquad.setCoefficients (c);
        for (int i = 0; i < 4000; ++i)
        {
            // At 48 kHz these are about 31 Hz, close to the first peak's centre, and about 20.6
            // kHz.
            const auto x = (float) (0.4 * std::sin (i * 0.0041) + 0.3 * std::sin (i * 2.7));
            ASSERT_EQ (biquad.process (x), x) << i;
        }
    }
}

TEST (DirectFormBiquad, RunsTheDifferenceEquation)
{
    rig::DirectFormBiquad biquad;
    biquad.setCoefficients ({ 0.5f, 0.25f, 0.125f, -0.5f, 0.25f });
    float x[] = { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    // Filters the block in place, so x holds the outputs afterwards.
    biquad.process (x, 5);
    const float expected[] = { 0.5f, 0.5f, 0.25f, 0.0f, -0.0625f };
    for (int n = 0; n < 5; ++n)
        EXPECT_FLOAT_EQ (x[n], expected[n]) << n;
}

// Pairs run eight signals side by side: every signal, a ninth and later ones in a second group, with sections
// missing and lengths that end between eight-sample steps, comes out as its two sections run one after the other.
TEST (DirectFormBiquad, PairsMatchEachSectionRunAlone)
{
    // Eleven signals make one group of eight and one of three. The calls of 20 and 25 samples
    // leave 4 and 1 over after whole steps of eight.
    constexpr int signalCount = 11, length = 45;
    std::vector<rig::DirectFormBiquad> firsts (signalCount), seconds (signalCount), firstsAlone, secondsAlone;
    std::vector<std::vector<float>> together (signalCount), alone;
    for (int k = 0; k < signalCount; ++k)
    {
        // Each signal gets its own corners and gains, so that a mix-up between neighbouring
        // signals shows.
        firsts[(size_t) k].setCoefficients (rig::bilinear::lowShelf (48000.0, 100.0 + 50.0 * k, -3.0 - k));
        seconds[(size_t) k].setCoefficients (rig::bilinear::highShelf (48000.0, 2000.0 + 300.0 * k, -1.0 - k));
        together[(size_t) k].resize (length);
        for (int i = 0; i < length; ++i)
            together[(size_t) k][(size_t) i] = (float) std::sin (0.3 * (i + 1) * (k + 1)) + (i == 0 ? 1.0f : 0.0f);
    }
    // Copied once the coefficients are set and before anything runs, so the reference starts from
    // the same state and input.
    firstsAlone = firsts, secondsAlone = seconds, alone = together;

    std::vector<rig::DirectFormBiquad*> firstPointers, secondPointers;
    std::vector<float*> signals;
    for (int k = 0; k < signalCount; ++k)
    {
        // A null pointer marks a missing section, which the signal passes by. Signal 3 lacks its
        // first; 5 and 9 lack their second, one in each group.
        firstPointers.push_back (k == 3 ? nullptr : &firsts[(size_t) k]);
        secondPointers.push_back (k == 5 || k == 9 ? nullptr : &seconds[(size_t) k]);
        signals.push_back (together[(size_t) k].data());
    }
    // Two calls, so that the memories kept between them count too.
    rig::DirectFormBiquad::processPairs (firstPointers.data(), secondPointers.data(), signals.data(), signalCount, 20);
    // The second call has to continue at sample 20, where the sections' memories left off.
    for (auto& s : signals)
        s += 20;
    rig::DirectFormBiquad::processPairs (firstPointers.data(), secondPointers.data(), signals.data(), signalCount,
                                         length - 20);

    // The reference runs all 45 samples in one go, so the split at 20 must leave no trace.
    for (int k = 0; k < signalCount; ++k)
    {
        SCOPED_TRACE (k);
        auto& expected = alone[(size_t) k];
        if (k != 3)
            firstsAlone[(size_t) k].process (expected.data(), length);
        if (k != 5 && k != 9)
            secondsAlone[(size_t) k].process (expected.data(), length);
        EXPECT_EQ (together[(size_t) k], expected);
    }
}
