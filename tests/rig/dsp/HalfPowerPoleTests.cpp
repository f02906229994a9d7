#include "rig/dsp/HalfPowerPole.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr float rate = 48000.0f;

// Gain in dB of a half-power pole, low- or high-passing, for a sine at `hz`, over its second half second.
double gainDb (rig::HalfPowerPole pole, bool lowPass, double hz)
{
    std::vector<float> x ((size_t) rate);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) std::sin (2.0 * M_PI * hz * (double) i / rate);
    auto y = x;
    if (lowPass)
        pole.lowPass (y.data(), (int) y.size());
    else
        pole.highPass (y.data(), (int) y.size());
    double in = 0.0, out = 0.0;
    for (size_t i = x.size() / 2; i < x.size(); ++i)
    {
        in += (double) x[i] * x[i];
        out += (double) y[i] * y[i];
    }
    return 10.0 * std::log10 (out / in);
}
} // namespace

TEST (HalfPowerPole, LowPassCutoffIsTheHalfPowerPoint)
{
    struct Case
    {
        const char* name;
        bool lowPass;
        float cutoffHz;
        double probeHz, expectedDb, tolerance;
    };
    const Case cases[] = {
        { "low-pass at its cutoff", true, 1000, 1000, -3.01, 0.05 },
        { "low-pass passes the bass", true, 1000, 50, 0.0, 0.05 },
        // What the low-pass leaves: p (1 - 1/z) / (1 - p/z), a little below half power at the cutoff.
        { "high-pass at its cutoff", false, 1000, 1000, -3.58, 0.05 },
        { "high-pass stops the bass", false, 1000, 20, -34.54, 0.1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (gainDb (rig::HalfPowerPole (rate, c.cutoffHz), c.lowPass, c.probeHz), c.expectedDb, c.tolerance);
    }
}

TEST (HalfPowerPole, CutoffsFromHalfTheRateAreHeldBelowIt)
{
    for (const float hz : { 24000.0f, 30000.0f, 96000.0f })
        EXPECT_FLOAT_EQ (rig::HalfPowerPole (rate, hz).cutoff(), 0.499f * rate) << hz;
    EXPECT_FLOAT_EQ (rig::HalfPowerPole (rate, 19000.0f).cutoff(), 19000.0f);
}

// A silent input flushes the memory only once it is small in magnitude: a large negative memory must
// decay smoothly, as a faded-out reverb input leaves it.
TEST (HalfPowerPole, SilenceFlushesOnlyASmallMemory)
{
    rig::HalfPowerPole lowPass (rate, 2000.0f);
    std::vector<float> x (400, -1.0f);
    x.resize (800, 0.0f);
    lowPass.lowPass (x.data(), (int) x.size());
    EXPECT_LT (x[399], -0.9f);
    EXPECT_LT (x[400], -0.5f);
    EXPECT_GT (x[400], x[399]);

    rig::HalfPowerPole highPass (rate, 100.0f);
    std::vector<float> y (4000, -1.0f);
    y.resize (4010, 0.0f);
    highPass.highPass (y.data(), (int) y.size());
    EXPECT_GT (y[4000], 0.5f); // the low band's memory still shows as the input stops
    EXPECT_GT (y[4009], 0.5f);

    // Small memories settle on exact zeros.
    rig::HalfPowerPole settling (rate, 2000.0f);
    std::vector<float> tiny { 1e-8f, 0.0f, 0.0f };
    settling.lowPass (tiny.data(), 3);
    EXPECT_EQ (tiny[1], 0.0f);
    EXPECT_EQ (tiny[2], 0.0f);
}
