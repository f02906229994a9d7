#include "rig/blocks/reverb/SkyFdn.h"
#include "rig/dsp/OnePole.h"
#include "tests/rig/blocks/reverb/SkyFdnFigures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

TEST (FracDelay, SizesToPowersOfTwoAndInterpolatesBetweenSamples)
{
    rig::FracDelay ring;
    ring.setSize (1000);
    EXPECT_EQ (ring.size(), 1024);
    ring.setSize (1024);
    EXPECT_EQ (ring.size(), 1024);

    // A straight line is reproduced exactly by the cubic, at whole and fractional positions alike.
    for (int i = 0; i < 1100; ++i)
        ring.write ((float) i * 0.01f);
    EXPECT_FLOAT_EQ (ring.read (2.0), 10.98f);
    EXPECT_NEAR (ring.read (2.5), 10.975f, 1e-5);
    EXPECT_NEAR (ring.read (10.25), 10.8975f, 1e-5);
    EXPECT_EQ (ring.getWriteIndex(), 1100 & 1023);

    ring.clear();
    EXPECT_EQ (ring.getWriteIndex(), 0);
    EXPECT_EQ (ring.read (3.7), 0.0f);
}

namespace
{
constexpr double fdnRate = 48000.0;

// No early reflections, no diffusion, no modulation; `settings` start from there.
struct BareNetwork
{
    rig::SkyFdn fdn;
    rig::SkyFdnSettings settings;

    BareNetwork()
    {
        fdn.prepare (fdnRate, 3.0);
        settings.coefLow = rig::OnePole::coefficient (250.0, fdnRate);
        settings.coefHigh = rig::OnePole::coefficient (1500.0 * std::sqrt (6.0), fdnRate);
        settings.erLevel = 0.0f;
        settings.diffusion = 0.0f;
        settings.modDepth = 0.0;
        fdn.configure (settings);
    }

    /** The network's answer to an impulse of `left` and `right`, `length` samples of each side. */
    std::pair<std::vector<float>, std::vector<float>> impulseResponse (float left, float right, int length)
    {
        std::vector<float> outL, outR;
        for (int n = 0; n < length; ++n)
        {
            float l, r;
            fdn.process (n == 0 ? left : 0.0f, n == 0 ? right : 0.0f, l, r);
            outL.push_back (l);
            outR.push_back (r);
        }
        return { outL, outR };
    }
};

/** The sum of `out` over line `line`'s first pass (its length and two samples, the cubic's four samples). Lines 0
    to 7 come back before anything has gone round twice (2855 samples), each alone: the sum is what the line took
    in, times its gain per pass, 0.35 and its output sign. */
float firstPass (const std::vector<float>& out, int line, double size = 1.0)
{
    const double arrival = skyfdn_figures::lineMs[line] * 0.001 * size * fdnRate + 2.0;
    float sum = 0.0f;
    for (int n = (int) arrival - 3; n <= (int) arrival + 3; ++n)
        sum += out[(size_t) n];
    return sum;
}

/** Seconds for the part of `out` below 500 Hz to fall 60 dB, from the slope of its energy decay curve between
    -10 and -40 dB. (Higher up the lines' interpolation takes a little more each pass.) */
double decaySeconds (const std::vector<float>& out)
{
    constexpr double fromDb = -10.0, toDb = -40.0;
    std::vector<double> low (out.size());
    const double coefficient = rig::OnePole::coefficient (500.0, fdnRate);
    for (size_t n = 0; n < out.size(); ++n)
        low[n] = (n > 0 ? low[n - 1] * coefficient : 0.0) + (1.0 - coefficient) * out[n];
    std::vector<double> remaining (out.size() + 1, 0.0);
    for (size_t n = out.size(); n-- > 0;)
        remaining[n] = remaining[n + 1] + low[n] * low[n];
    const auto levelDb = [&] (size_t n) { return 10.0 * std::log10 (remaining[n] / remaining[0]); };
    size_t upper = 0, lower = 0;
    while (levelDb (upper) > fromDb)
        ++upper;
    lower = upper;
    while (levelDb (lower) > toDb)
        ++lower;
    return 60.0 * (double) (lower - upper) / fdnRate / (fromDb - toDb);
}
/** What line `line` of the bare network hands on of 0.7 taken in, after its gain per pass at the default 2 s. */
float passed (int line, double size = 1.0, double decaySeconds = 2.0)
{
    const double seconds = skyfdn_figures::lineMs[line] * 0.001 * size;
    return 0.35f * 0.7f * (float) std::pow (10.0, -3.0 * seconds / decaySeconds);
}
} // namespace

TEST (SkyFdn, LeftImpulseEntersHalfTheLinesAndLeavesThroughLineZero)
{
    BareNetwork net;
    const auto [outL, outR] = net.impulseResponse (1.0f, 0.0f, 3000);
    // A left impulse is mid and side at once: the lines whose two input signs agree take 0.7, the others nothing.
    const bool entered[] = { 1, 0, 1, 0, 0, 1, 1, 1 };
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_NEAR (std::abs (firstPass (outL, i)), entered[i] ? passed (i) : 0.0f, 1e-5f);
        EXPECT_NEAR (std::abs (firstPass (outR, i)), entered[i] ? passed (i) : 0.0f, 1e-5f);
    }

    // Line 0 is 29.7 ms (1425.6 samples) long and read two samples further back: the cubic's support
    // first touches the impulse at sample 1426 and the response peaks next to 1427.6.
    int first = -1;
    for (int n = 0; n < 2000 && first < 0; ++n)
        if (outL[(size_t) n] != 0.0f || outR[(size_t) n] != 0.0f)
            first = n;
    EXPECT_EQ (first, 1426);
    int peak = first;
    for (int n = first; n < first + 6; ++n)
        if (std::abs (outL[(size_t) n]) > std::abs (outL[(size_t) peak]))
            peak = n;
    EXPECT_TRUE (peak == 1427 || peak == 1428) << peak;
    EXPECT_LT (outL[(size_t) peak], 0.0f);
    EXPECT_GT (outR[(size_t) peak], 0.0f);
    EXPECT_NEAR (std::abs (outL[(size_t) peak]), std::abs (outR[(size_t) peak]), 1e-7);
}

// A mono impulse is all mid: every line takes 0.7 times its mid sign. (With diffusion the right channel's longer
// all-passes make the two inputs differ, and the side reaches the lines too: the plain network's comparison
// plays that.)
TEST (SkyFdn, MonoInputReachesTheLinesOnlyThroughTheMidPattern)
{
    BareNetwork net;
    const auto [outL, outR] = net.impulseResponse (1.0f, 1.0f, 3000);
    float firstLine = 0.0f;
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_NEAR (std::abs (firstPass (outL, i)), passed (i), 1e-5f);
        // Lines 0 and 3 share their mid sign and their left output sign.
        if (i == 0)
            firstLine = firstPass (outL, i) / passed (i);
        if (i == 3)
        {
            EXPECT_NEAR (firstPass (outL, i) / passed (i), firstLine, 1e-4f);
        }
    }
}

TEST (SkyFdn, EarlyReflectionsAlternateBetweenTheSides)
{
    BareNetwork net;
    net.settings.erLevel = 1.0f;
    net.fdn.configure (net.settings);
    std::vector<float> outL, outR;
    for (int n = 0; n < 1000; ++n)
    {
        float l, r;
        net.fdn.process (n == 0 ? 1.0f : 0.0f, n == 0 ? 1.0f : 0.0f, l, r);
        outL.push_back (l);
        outR.push_back (r);
    }
    // Tap 0 (7.1 ms + 2 samples, read after the write: around sample 342) is left only, tap 1 (9.8 ms,
    // around 471) right only.
    const auto peakOf = [] (const std::vector<float>& v, int from, int to) {
        float peak = 0.0f;
        for (int n = from; n < to; ++n)
            peak = std::max (peak, std::abs (v[(size_t) n]));
        return peak;
    };
    EXPECT_GT (peakOf (outL, 335, 350), 0.5f);
    EXPECT_EQ (peakOf (outR, 335, 350), 0.0f);
    EXPECT_GT (peakOf (outR, 465, 480), 0.5f);
    EXPECT_EQ (peakOf (outL, 465, 480), 0.0f);
}

// The gain per pass follows each line's length, so the tail falls 60 dB in the decay time at any size; the size
// scales the lines, held to the prepared largest (3) as the early reflections' spread is.
TEST (SkyFdn, DecayTimesSetTheBandGainsPerPass)
{
    for (const double size : { 1.0, 2.0 })
    {
        SCOPED_TRACE (size);
        BareNetwork net;
        net.settings.decayMid = net.settings.decayLow = net.settings.decayHigh = 1.5f;
        net.settings.size = size;
        net.fdn.configure (net.settings);
        const auto [outL, outR] = net.impulseResponse (1.0f, 0.0f, (int) (2.0 * fdnRate));
        EXPECT_NEAR (decaySeconds (outL), 1.5, 0.05);
        EXPECT_NEAR (std::abs (firstPass (outL, 0, size)), passed (0, size, 1.5), 1e-5f);
    }

    // Asked for 5, the lines play at 3: line 0's first pass touches the output at 3 x 1425.6 + 2 samples, less the
    // cubic's sample before. So do the early reflections: the first, 7.1 ms x 3 and two samples on, is read after
    // the write, a sample sooner again.
    const auto firstSound = [] (const std::vector<float>& out) {
        return (int) (std::find_if (out.begin(), out.end(), [] (float y) { return y != 0.0f; }) - out.begin());
    };
    BareNetwork large;
    large.settings.size = 5.0;
    large.fdn.configure (large.settings);
    EXPECT_EQ (firstSound (large.impulseResponse (1.0f, 0.0f, 6000).first), (int) (3.0 * 1425.6 + 2.0) - 1);
    BareNetwork spread;
    spread.settings.erSize = 5.0;
    spread.settings.erLevel = 1.0f;
    spread.fdn.configure (spread.settings);
    EXPECT_EQ (firstSound (spread.impulseResponse (1.0f, 1.0f, 2000).first), (int) (3.0 * 7.1e-3 * fdnRate + 2.0) - 2);
}

TEST (SkyFdn, ShortHighDecayDarkensTheTail)
{
    // Energy above the high crossover relative to the total, late in the tail.
    const auto brightShare = [] (float decayHigh) {
        BareNetwork net;
        auto& fdn = net.fdn;
        net.settings.decayHigh = decayHigh;
        fdn.configure (net.settings);
        double total = 0.0, high = 0.0;
        float previous = 0.0f;
        for (int n = 0; n < 48000; ++n)
        {
            float l, r;
            fdn.process (n == 0 ? 1.0f : 0.0f, 0.0f, l, r);
            if (n > 24000)
            {
                total += (double) l * l;
                high += (double) (l - previous) * (l - previous);
            }
            previous = l;
        }
        return high / total;
    };
    EXPECT_LT (brightShare (0.2f), 0.5 * brightShare (2.0f));
}

// A reset silences the rings and leaves the modulation where it stands: the network answers an impulse as one
// that ran the same time in silence, not as a fresh one.
TEST (SkyFdn, ResetSilencesButKeepsTheModulationRunning)
{
    const auto modulated = [] (BareNetwork& net) {
        net.settings.modDepth = 20.0;
        net.settings.modRate = 1.0 / fdnRate;
        net.fdn.configure (net.settings);
    };
    BareNetwork net, silent, fresh;
    for (auto* each : { &net, &silent, &fresh })
        modulated (*each);
    float l, r;
    for (int n = 0; n < 5000; ++n)
    {
        net.fdn.process (n < 100 ? 0.5f : 0.0f, 0.0f, l, r);
        silent.fdn.process (0.0f, 0.0f, l, r);
    }
    net.fdn.reset();
    for (int n = 0; n < 5000; ++n)
    {
        net.fdn.process (0.0f, 0.0f, l, r);
        ASSERT_EQ (l, 0.0f);
        ASSERT_EQ (r, 0.0f);
        silent.fdn.process (0.0f, 0.0f, l, r);
    }
    const auto afterReset = net.impulseResponse (1.0f, 0.0f, 12000).first;
    const auto ranInSilence = silent.impulseResponse (1.0f, 0.0f, 12000).first;
    const auto fromTheStart = fresh.impulseResponse (1.0f, 0.0f, 12000).first;
    float fromFresh = 0.0f;
    for (int n = 0; n < 12000; ++n)
    {
        ASSERT_EQ (afterReset[(size_t) n], ranInSilence[(size_t) n]) << n;
        fromFresh = std::max (fromFresh, std::abs (afterReset[(size_t) n] - fromTheStart[(size_t) n]));
    }
    EXPECT_GT (fromFresh, 1e-3f);
}
