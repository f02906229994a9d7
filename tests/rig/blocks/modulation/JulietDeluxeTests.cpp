#include "rig/blocks/modulation/JulietDeluxe.h"
#include "tests/rig/blocks/DelayTrack.h"
#include "tests/rig/blocks/TailTypes.h"
#include "tests/rig/blocks/modulation/JulietDeluxeProbe.h"
#include "tests/rig/blocks/modulation/ModulationMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using tailtest::set;

namespace
{
rig::JulietDeluxeProbe vibeOf (const rig::FxBlock& block)
{
    return { dynamic_cast<const rig::JulietDeluxe&> (block) };
}

std::unique_ptr<rig::FxBlock> makeVibe (double rate = 48000.0)
{
    auto block = tailtest::makeBlock ("mod_juliet", rate);
    set (*block, "drift", 0);
    return block;
}

float julietInput (int i)
{
    return 0.5f * (float) std::sin (i * 0.37) * (float) std::cos (i * 0.011);
}
} // namespace

// The modulator's rate is "rate", or a beat division of the tempo; the tempo of each buffer counts.
TEST (JulietDeluxe, SyncDivisionsFollowTheTempo)
{
    struct Case
    {
        const char* name;
        float sync;
        double bpm;
        double expectedHz;
    };
    const Case cases[] = {
        { "free uses rate", 0, 120, 1.25 },
        { "below 0 uses rate", -1, 120, 1.25 },
        { "1/4 at 120", 1, 120, 2 },
        { "1/4 triplet at 120", 2, 120, 3 },
        { "1/8 at 120", 3, 120, 4 },
        { "4 acts as 3", 4, 120, 4 },
        { "2.5 rounds up to 3", 2.5f, 120, 4 },
        { "1.4 rounds to 1", 1.4f, 120, 2 },
        { "tempo change: 1/4 at 90", 1, 90, 1.5 },
    };
    auto block = makeVibe();
    set (*block, "rate", 1.25f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        set (*block, "sync", c.sync);
        tailtest::run (*block, 64, tailtest::impulse (0, 0), 64, { 48000.0, c.bpm });
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (vibeOf (*block).modulator (ch).increment * 48000.0, c.expectedHz, 1e-9);
    }
}

// The ramp moves once per buffer by its share of 1.5 s, turns back from where it stands and stops at its ends;
// the rate glides with it from "rate" to "rate2".
TEST (JulietDeluxe, RampGlidesBetweenTheTwoRates)
{
    auto block = makeVibe();
    set (*block, "rate", 1);
    set (*block, "rate2", 7);
    const auto buffers = [&] (int count) { tailtest::run (*block, 64 * count, tailtest::impulse (0, 0), 64); };
    const auto level = [&] { return (double) vibeOf (*block).rampLevel(); };
    const auto rateHz = [&] { return vibeOf (*block).modulator (0).increment * 48000.0; };

    set (*block, "ramp", 1);
    buffers (1);
    EXPECT_NEAR (level(), 64.0 / 72000.0, 1e-7);
    EXPECT_NEAR (rateHz(), 1.0 + 6.0 * level(), 1e-6);
    buffers (9);
    EXPECT_NEAR (level(), 640.0 / 72000.0, 1e-6);

    set (*block, "ramp", 0);
    buffers (3);
    EXPECT_NEAR (level(), 448.0 / 72000.0, 1e-6);
    buffers (10);
    EXPECT_EQ (level(), 0.0);
    EXPECT_NEAR (rateHz(), 1.0, 1e-9);

    set (*block, "ramp", 1);
    for (int b = 0; b < 1200; ++b)
    {
        buffers (1);
        ASSERT_LE (level(), 1.0);
    }
    EXPECT_EQ (level(), 1.0);
    EXPECT_NEAR (rateHz(), 7.0, 1e-9);
}

// With no swing the delayed path is one fixed delay of the centre D0, saturated and darkened; "dcv" blends
// it with the dry signal, from dry alone to the delayed path alone.
TEST (JulietDeluxe, FixedDelayAndTheDryChorusVibratoBlend)
{
    struct Case
    {
        const char* name;
        float lag, dcv;
        int delay;
        float dry, wet;
    };
    const Case cases[] = {
        { "lag 0: 1.5 ms, delayed path only", 0, 100, 72, 0.0f, 1.0f },
        { "lag 100: 18 ms, delayed path only", 100, 100, 864, 0.0f, 1.0f },
        { "dcv 0: dry only", 0, 0, 72, 1.0f, 0.0f },
        { "dcv 25", 0, 25, 72, 0.85f, 0.35f },
        { "dcv 50: equal parts", 0, 50, 72, 0.7f, 0.7f },
        { "dcv 75", 0, 75, 72, 0.35f, 0.85f },
    };
    const auto response = modtest::colouredImpulse (48000.0, 0.5f, 7500.0, 9375.0, 2000);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto block = makeVibe();
        set (*block, "depth", 0);
        set (*block, "lag", c.lag);
        set (*block, "dcv", c.dcv);
        const auto out = tailtest::run (*block, 3000, tailtest::impulse (0.5f, 0.5f));
        auto wetPart = out;
        for (int ch = 0; ch < 2; ++ch)
        {
            // Take the dry part off; what is left must be the coloured copy.
            wetPart.setSample (ch, 0, out.getSample (ch, 0) - c.dry * 0.5f);
            modtest::expectResponseAt (wetPart, ch, c.delay, response, c.wet);
        }
    }

    // dcv 0 gives the input back bit for bit, whatever the modulation does.
    auto block = makeVibe();
    set (*block, "dcv", 0);
    set (*block, "depth", 100);
    set (*block, "drift", 100);
    const auto out = tailtest::run (*block, 9600, [] (int i) { return std::pair<float, float> { julietInput (i), julietInput (i + 7) }; });
    for (int n = 0; n < 9600; ++n)
    {
        ASSERT_EQ (out.getSample (0, n), julietInput (n));
        ASSERT_EQ (out.getSample (1, n), julietInput (n + 7));
    }
}

TEST (JulietDeluxe, LowPassCornersFollowTheRate)
{
    struct Case
    {
        double rate, firstHz, secondHz;
    };
    // 0.49 x rate lowers the second corner below about 19.1 kHz and the first below about 15.3 kHz.
    const Case cases[] = { { 44100, 7500, 9375 }, { 48000, 7500, 9375 }, { 96000, 7500, 9375 },
                           { 16000, 7500, 7840 }, { 12000, 5880, 5880 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        auto block = makeVibe (c.rate);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& path = vibeOf (*block).path (ch);
            const auto first = rig::cookbook::lowPass (c.rate, c.firstHz, 0.6);
            const auto second = rig::cookbook::lowPass (c.rate, c.secondHz, 0.6);
            EXPECT_EQ (path.firstLowPass.c.b0, first.b0);
            EXPECT_EQ (path.firstLowPass.c.a1, first.a1);
            EXPECT_EQ (path.firstLowPass.c.a2, first.a2);
            EXPECT_EQ (path.secondLowPass.c.b0, second.b0);
            EXPECT_EQ (path.secondLowPass.c.a1, second.a1);
            EXPECT_EQ (path.secondLowPass.c.a2, second.a2);
        }
    }
}

// Measured on the output: at depth 100 and lag 30 the delay swings by 278.6 samples around 309.6 at 0.8 Hz,
// a Doppler shift of +-2.9 % on a 1 kHz tone; the right channel's swing leads the left's by a quarter cycle.
TEST (JulietDeluxe, VibratoSwingsTheFrequencyAndTheRightChannelLeads)
{
    constexpr double rate = 48000.0, vibeToneHz = 1000.0, modHz = 0.8;
    auto block = makeVibe();
    set (*block, "depth", 100);
    set (*block, "lag", 30);
    set (*block, "rate", (float) modHz);
    set (*block, "dcv", 100);
    const int length = (int) (3.0 * rate);
    const auto out = tailtest::run (*block, length, [] (int i) {
        const auto x = 0.5f * (float) std::sin (2.0 * M_PI * vibeToneHz * i / rate);
        return std::pair<float, float> { x, x };
    });

    std::array<std::complex<double>, 2> swingPhasor;
    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE (ch);
        double lowest = 1e9, highest = 0.0;
        // Two whole modulation cycles, once the ring holds signal.
        for (const auto& r : modtest::zeroCrossingFrequencies (out, ch, (int) (0.05 * rate), rate))
        {
            if (r.seconds > 0.05 + 2.0 / modHz)
                break;
            lowest = std::min (lowest, r.hertz);
            highest = std::max (highest, r.hertz);
            swingPhasor[(size_t) ch] += (r.hertz - vibeToneHz) * std::polar (1.0, -2.0 * M_PI * modHz * r.seconds);
        }
        EXPECT_NEAR (lowest, 970.8, 1.0);
        EXPECT_NEAR (highest, 1029.2, 1.0);
    }
    const double leadCycles = std::arg (swingPhasor[1] / swingPhasor[0]) / (2.0 * M_PI);
    EXPECT_NEAR (leadCycles, 0.25, 0.01);
}

// In mono only the left path runs: the right modulator and ring wait where they stood.
TEST (JulietDeluxe, MonoLeavesTheRightPathAlone)
{
    auto block = makeVibe();
    const auto signal = [] (int i) { return std::pair<float, float> { julietInput (i), julietInput (i + 3) }; };
    tailtest::run (*block, 1000, signal);
    const double rightPhase = vibeOf (*block).modulator (1).phase;
    const int rightWrite = vibeOf (*block).path (1).ring.getWriteIndex();
    const double leftPhase = vibeOf (*block).modulator (0).phase;

    set (*block, "canais", 0);
    tailtest::run (*block, 1000, signal);
    EXPECT_EQ (vibeOf (*block).modulator (1).phase, rightPhase);
    EXPECT_EQ (vibeOf (*block).path (1).ring.getWriteIndex(), rightWrite);
    EXPECT_NE (vibeOf (*block).modulator (0).phase, leftPhase);
}

namespace
{
constexpr double vibeRate = 48000.0, vibeToneHz = 500.0;
constexpr int tonePeriod = 96, hop = 48;

// At "depth" 60 and "lag" 30 the delay swings by 0.6 x 0.9 x 6.45 ms around 6.45 ms.
constexpr double centre = 6.45e-3 * vibeRate, swing = 0.6 * 0.9 * centre;

juce::AudioBuffer<float> vibeOnATone (float depth, float wave, float rateHz, float drift, int length)
{
    auto block = makeVibe();
    set (*block, "depth", depth);
    set (*block, "lag", 30);
    set (*block, "dcv", 100);
    set (*block, "wave", wave);
    set (*block, "rate", rateHz);
    set (*block, "drift", drift);
    return tailtest::run (*block, length, blocktest::stereoTone (vibeToneHz, 0.1f));
}
} // namespace

// "wave" picks the modulator's shape, and the wet path's delay draws it: centre + swing x the shape, the right
// channel a quarter cycle ahead. Each choice is checked against a generator of its own shape, so a swapped or
// ignored choice misses by tens of samples.
TEST (JulietDeluxe, WaveShapesTheDelaySwing)
{
    struct Case
    {
        const char* name;
        float wave;
        int shape;
    };
    const Case cases[] = {
        { "Seno", 0, rig::Lfo::sine },
        { "Triangulo", 1, rig::Lfo::triangle },
        { "Aleatoria", 2, rig::Lfo::smoothRandom },
        { "beyond the list: random", 4, rig::Lfo::smoothRandom },
    };
    constexpr int length = (int) (3.1 * vibeRate), from = (int) (0.05 * vibeRate);
    const auto still = vibeOnATone (0, 0, 1, 0, length);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto out = vibeOnATone (60, c.wave, 1, 0, length);
        for (int ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE (ch);
            rig::Lfo reference;
            reference.increment = 1.0 / vibeRate;
            reference.phase = ch == 0 ? 0.0 : 0.25;
            std::vector<double> expected ((size_t) length);
            for (auto& v : expected)
                v = swing * reference.next (c.shape);

            // The first reading stands one tone period into its window.
            const double first = centre + expected[(size_t) (from + tonePeriod)];
            const auto track = blocktest::trackDifference (blocktest::delayTrack (out, ch, vibeToneHz, vibeRate, from, hop, first),
                                                           blocktest::delayTrack (still, ch, vibeToneHz, vibeRate, from, hop, centre));
            for (const auto& r : track)
                ASSERT_NEAR (r.samples, expected[(size_t) r.at], 1.0) << r.at;
        }
    }
}

// "drift" wanders the rate by up to 45 % on a random curve that takes a new goal every 14.3 s from rest, so the
// wander shows from the second goal on. The rate read from the output follows a reference drift curve.
TEST (JulietDeluxe, DriftWandersTheRate)
{
    constexpr double baseHz = 2.0, fromSeconds = 20.0, toSeconds = 28.5;
    for (const float drift : { 0.0f, 50.0f, 100.0f })
    {
        SCOPED_TRACE (drift);
        rig::Lfo wander;
        wander.random.seed = 0x3db841ecu;
        wander.increment = 0.07 / vibeRate;
        double cycles = 0.0;
        for (int n = 0; n < (int) (toSeconds * vibeRate); ++n)
        {
            const double hz = baseHz * (1.0 + 0.45 * drift / 100.0 * wander.next (rig::Lfo::smoothRandom));
            if (n >= (int) (fromSeconds * vibeRate))
                cycles += hz / vibeRate;
        }
        const double expectedHz = cycles / (toSeconds - fromSeconds);
        if (drift == 100.0f)
        {
            EXPECT_LT (expectedHz, 0.9 * baseHz);
        }

        const auto out = vibeOnATone (60, 0, (float) baseHz, drift, (int) (toSeconds * vibeRate));
        const auto track = blocktest::delayTrack (out, 0, vibeToneHz, vibeRate, (int) (fromSeconds * vibeRate), hop, centre);
        EXPECT_NEAR (blocktest::trackRateHz (track, vibeRate), expectedHz, 0.01 * expectedHz);
    }
}
