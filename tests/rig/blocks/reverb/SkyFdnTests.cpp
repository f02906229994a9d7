#include "rig/blocks/reverb/SkyFdn.h"
#include "tests/rig/blocks/reverb/SkyFdnProbe.h"

#include <gtest/gtest.h>

#include <cmath>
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
// No early reflections, no diffusion, no modulation; `settings` start from there.
struct BareNetwork
{
    rig::SkyFdn fdn;
    rig::SkyFdnSettings settings;
    rig::SkyFdnProbe probe { fdn };

    BareNetwork()
    {
        fdn.prepare (48000.0, 3.0);
        settings = probe.settings();
        settings.erLevel = 0.0f;
        settings.diffusion = 0.0f;
        settings.modDepth = 0.0;
        fdn.configure (settings);
    }
};
} // namespace

TEST (SkyFdn, LeftImpulseEntersHalfTheLinesAndLeavesThroughLineZero)
{
    BareNetwork net;
    auto& fdn = net.fdn;
    std::vector<float> outL, outR;
    for (int n = 0; n < 2000; ++n)
    {
        float l, r;
        fdn.process (n == 0 ? 1.0f : 0.0f, 0.0f, l, r);
        outL.push_back (l);
        outR.push_back (r);
        if (n == 0)
        {
            const bool entered[] = { 1, 0, 1, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0, 0, 1, 0 };
            for (int i = 0; i < rig::SkyFdn::numLines; ++i)
            {
                SCOPED_TRACE (i);
                const float stored = net.probe.line (i).at (0);
                EXPECT_FLOAT_EQ (std::abs (stored), entered[i] ? 0.7f : 0.0f);
                if (entered[i])
                {
                    EXPECT_FLOAT_EQ (stored, 0.7f * rig::SkyFdn::kInM[(size_t) i]);
                }
            }
        }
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

TEST (SkyFdn, MonoInputReachesTheLinesOnlyThroughTheMidPattern)
{
    BareNetwork net;
    float l, r;
    net.fdn.process (1.0f, 1.0f, l, r);
    for (int i = 0; i < rig::SkyFdn::numLines; ++i)
        EXPECT_FLOAT_EQ (net.probe.line (i).at (0), 0.7f * rig::SkyFdn::kInM[(size_t) i]) << i;

    // With diffusion the right channel's longer all-passes make the two inputs differ: lines 0 and 3
    // share kInM but not kInS, so until the feedback returns (1427 samples) they differ by the side signal.
    BareNetwork diffused;
    diffused.settings.diffusion = 0.5f;
    diffused.fdn.configure (diffused.settings);
    bool sideReached = false;
    for (int n = 0; n < 1400; ++n)
    {
        diffused.fdn.process (n == 0 ? 1.0f : 0.0f, n == 0 ? 1.0f : 0.0f, l, r);
        sideReached = sideReached || std::abs (diffused.probe.line (0).at (n) - diffused.probe.line (3).at (n)) > 1e-4f;
    }
    EXPECT_TRUE (sideReached);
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

TEST (SkyFdn, DecayTimesSetTheBandGainsPerPass)
{
    BareNetwork net;
    auto& settings = net.settings;
    const auto& fdn = net.probe;
    settings.decayMid = settings.decayLow = settings.decayHigh = 1.5f;
    net.fdn.configure (settings);
    for (int i = 0; i < rig::SkyFdn::numLines; ++i)
    {
        const double expected = std::pow (10.0, -3.0 * fdn.lengths()[(size_t) i] / 48000.0 / 1.5);
        EXPECT_FLOAT_EQ (fdn.gainMid()[(size_t) i], (float) expected);
        EXPECT_EQ (fdn.gainLow()[(size_t) i], fdn.gainMid()[(size_t) i]);
        EXPECT_EQ (fdn.gainHigh()[(size_t) i], fdn.gainMid()[(size_t) i]);
    }

    settings.size = 2.0;
    net.fdn.configure (settings);
    EXPECT_DOUBLE_EQ (fdn.lengths()[0], 29.7 * 0.001 * 2.0 * 48000.0);
    EXPECT_LT (fdn.gainMid()[0], (float) std::pow (10.0, -3.0 * 0.0297 / 1.5));
    settings.size = 5.0;
    settings.erSize = 5.0;
    net.fdn.configure (settings);
    EXPECT_EQ (fdn.settings().size, 3.0);
    EXPECT_EQ (fdn.settings().erSize, 3.0);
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

TEST (SkyFdn, ResetSilencesButKeepsTheModulationRunning)
{
    BareNetwork net;
    auto& fdn = net.fdn;
    net.settings.modDepth = 20.0;
    net.settings.modRate = 1.0 / 48000.0;
    fdn.configure (net.settings);
    float l, r;
    for (int n = 0; n < 5000; ++n)
        fdn.process (n < 100 ? 0.5f : 0.0f, 0.0f, l, r);
    const double phaseBefore = net.probe.phases()[3];
    fdn.reset();
    EXPECT_EQ (net.probe.phases()[3], phaseBefore);
    for (int n = 0; n < 5000; ++n)
    {
        fdn.process (0.0f, 0.0f, l, r);
        ASSERT_EQ (l, 0.0f);
        ASSERT_EQ (r, 0.0f);
    }
}
