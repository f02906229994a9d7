#include "rig/blocks/modulation/SupremeChorus.h"
#include "tests/rig/blocks/DelayTrack.h"
#include "tests/rig/blocks/TailTypes.h"
#include "tests/rig/blocks/modulation/ModulationMeasure.h"

#include <gtest/gtest.h>

#include <cmath>

using tailtest::set;

namespace
{
// The chorus's colouring of a delayed impulse of 0.5.
const std::vector<float>& chorusResponse()
{
    static const auto response = modtest::colouredImpulse (48000.0, 0.5f, 5500.0, 6875.0, 1500);
    return response;
}
} // namespace

// With no sweep each side is one fixed delay: the left's centre moves out and the right's in as "time" rises.
// "dimension" cross-mixes the two wet signals, "vibrato" drops the dry. Each side's ring moves on its own, so
// an impulse on one side comes out on that side after its own delay.
TEST (SupremeChorus, FixedDelaysPerSide)
{
    struct Case
    {
        const char* name;
        float time, dimension;
        bool vibrato;
        float left, right; // input impulses
        int leftDelay, rightDelay;
        // Expected: dry part, wet part of the left impulse and of the right impulse, on each side.
        float leftDry, leftFromLeft, leftFromRight, rightDry, rightFromRight, rightFromLeft;
    };
    const Case cases[] = {
        { "time 5: left 9.75 ms", 5, 0, false, 0.5f, 0, 468, 270, 0.75f, 0.75f, 0, 0, 0, 0 },
        { "time 0: both 7.5 ms", 0, 0, false, 0.5f, 0, 360, 360, 0.75f, 0.75f, 0, 0, 0, 0 },
        { "time 10: left 12 ms", 10, 0, false, 0.5f, 0, 576, 180, 0.75f, 0.75f, 0, 0, 0, 0 },
        { "vibrato: the delay alone", 5, 0, true, 0.5f, 0, 468, 270, 0, 1, 0, 0, 0, 0 },
        { "right only: 5.625 ms on the right", 5, 0, false, 0, 0.5f, 468, 270, 0, 0, 0, 0.75f, 0.75f, 0 },
        { "dimension 10: both wets the equal mix", 5, 10, true, 0.5f, 0.5f, 468, 270, 0, 0.5f, 0.5f, 0, 0.5f, 0.5f },
        { "dimension 5: a quarter across", 5, 5, false, 0.5f, 0.5f, 468, 270, 0.75f, 0.5625f, 0.1875f, 0.75f, 0.5625f,
          0.1875f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto block = tailtest::makeBlock ("mod_supreme");
        set (*block, "depth", 0);
        set (*block, "time", c.time);
        set (*block, "dimension", c.dimension);
        set (*block, "vibrato", c.vibrato ? 1.0f : 0.0f);
        const auto out = tailtest::run (*block, 2000, tailtest::impulse (c.left, c.right));

        std::vector<float> leftExpected (2000, 0.0f), rightExpected (2000, 0.0f);
        const auto add = [] (std::vector<float>& into, int delay, float scale) {
            for (size_t k = 0; k < chorusResponse().size() && delay + (int) k < (int) into.size(); ++k)
                into[(size_t) delay + k] += scale * chorusResponse()[k];
        };
        leftExpected[0] = c.leftDry * c.left;
        rightExpected[0] = c.rightDry * c.right;
        add (leftExpected, c.leftDelay, c.leftFromLeft * (c.left != 0 ? 1.0f : 0.0f));
        add (leftExpected, c.rightDelay, c.leftFromRight * (c.right != 0 ? 1.0f : 0.0f));
        add (rightExpected, c.rightDelay, c.rightFromRight * (c.right != 0 ? 1.0f : 0.0f));
        add (rightExpected, c.leftDelay, c.rightFromLeft * (c.left != 0 ? 1.0f : 0.0f));
        for (int n = 0; n < 2000; ++n)
        {
            ASSERT_NEAR (out.getSample (0, n), leftExpected[(size_t) n], 1e-6f) << "left " << n;
            ASSERT_NEAR (out.getSample (1, n), rightExpected[(size_t) n], 1e-6f) << "right " << n;
        }
    }
}

// In mono only the left path plays, dry and wet 0.75 each, or wet alone with "vibrato".
TEST (SupremeChorus, MonoPlaysTheLeftPath)
{
    for (const bool vibrato : { false, true })
    {
        SCOPED_TRACE (vibrato);
        auto block = tailtest::makeBlock ("mod_supreme");
        set (*block, "canais", 0);
        set (*block, "depth", 0);
        set (*block, "time", 5);
        set (*block, "vibrato", vibrato ? 1.0f : 0.0f);
        const auto out = tailtest::run (*block, 2000, tailtest::impulse (0.5f, 0.5f));
        auto wetPart = out;
        wetPart.setSample (0, 0, out.getSample (0, 0) - (vibrato ? 0.0f : 0.375f));
        modtest::expectResponseAt (wetPart, 0, 468, chorusResponse(), vibrato ? 1.0f : 0.75f);
    }
}

// The sweep is a triangle of up to 2.8 ms each way, heard as a steady pitch rise and fall on a tone.
TEST (SupremeChorus, TriangleSweepShiftsThePitchEvenly)
{
    constexpr double rate = 48000.0, toneHz = 1000.0;
    auto block = tailtest::makeBlock ("mod_supreme");
    set (*block, "depth", 10);
    set (*block, "speed", 0); // 0.1 Hz: 10 s a cycle
    set (*block, "vibrato", 1);
    set (*block, "dimension", 0);
    const auto out = tailtest::run (*block, (int) (4.0 * rate), [] (int i) {
        const auto x = 0.3f * (float) std::sin (2.0 * M_PI * toneHz * i / rate);
        return std::pair<float, float> { x, x };
    });
    // From phase 0 the triangle rises for 5 s: the left delay lengthens by 4 x 2.8 ms / 10 s (pitch falls) and
    // the right one shortens (pitch rises), both at a constant rate.
    const double shift = toneHz * 4.0 * 0.0028 * 0.1;
    for (const auto& [ch, expected] : { std::pair { 0, toneHz - shift }, std::pair { 1, toneHz + shift } })
    {
        SCOPED_TRACE (ch);
        for (const auto& r : modtest::zeroCrossingFrequencies (out, ch, (int) (0.1 * rate), rate))
            ASSERT_NEAR (r.hertz, expected, 0.05) << r.seconds;
    }
}

// Below 2 samples the interpolation would reach the slot about to be written: such delays read as 2.
TEST (SaturatedDelayPath, DelaysBelowTwoSamplesReadAsTwo)
{
    for (const double delay : { 1.999, 1.0, 0.0, -5.0 })
    {
        SCOPED_TRACE (delay);
        rig::SaturatedDelayPath clamped, reference;
        clamped.prepare (8000.0, 3000.0, 3500.0);
        reference.prepare (8000.0, 3000.0, 3500.0);
        for (int n = 0; n < 400; ++n)
        {
            const auto x = (float) std::sin (n * 0.9);
            ASSERT_EQ (clamped.process (x, delay), reference.process (x, 2.0)) << n;
        }
    }
}

// "speed" sets the sweep's rate, 0.1 + 5.9 (speed / 10)^1.6 Hz, and "depth" its width, depth / 10 x 2.8 ms each
// way: both read from the delay of the wet signal, the right side sweeping against the left.
TEST (SupremeChorus, SpeedAndDepthSetTheSweep)
{
    struct Case
    {
        float speed, depth;
        double hz, swingSamples;
    };
    const Case cases[] = {
        { 5, 5, 0.1 + 5.9 * std::pow (0.5, 1.6), 67.2 },
        { 10, 2, 6.0, 26.88 },
        { 2, 10, 0.1 + 5.9 * std::pow (0.2, 1.6), 134.4 },
    };
    constexpr double rate = 48000.0, toneHz = 500.0;
    constexpr int length = (int) (6.0 * rate), from = (int) (0.05 * rate), hop = 48;
    const auto run = [&] (float speed, float depth) {
        auto block = tailtest::makeBlock ("mod_supreme");
        set (*block, "speed", speed);
        set (*block, "depth", depth);
        set (*block, "time", 0);
        set (*block, "dimension", 0);
        set (*block, "vibrato", 1);
        return tailtest::run (*block, length, blocktest::stereoTone (toneHz, 0.1f));
    };
    const auto still = run (5, 0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("speed " + juce::String (c.speed) + " depth " + juce::String (c.depth));
        const auto out = run (c.speed, c.depth);
        std::vector<blocktest::DelayReading> tracks[2];
        for (int ch = 0; ch < 2; ++ch)
            tracks[ch] = blocktest::trackDifference (blocktest::delayTrack (out, ch, toneHz, rate, from, hop, 360),
                                                     blocktest::delayTrack (still, ch, toneHz, rate, from, hop, 360));
        double lowest = 1e9, highest = -1e9;
        for (size_t i = 0; i < tracks[0].size(); ++i)
        {
            lowest = std::min (lowest, tracks[0][i].samples);
            highest = std::max (highest, tracks[0][i].samples);
            ASSERT_NEAR (tracks[1][i].samples, -tracks[0][i].samples, 0.5) << tracks[0][i].at;
        }
        EXPECT_NEAR (0.5 * (highest - lowest), c.swingSamples, 1.0);
        EXPECT_NEAR (blocktest::trackRateHz (tracks[0], rate), c.hz, 0.01 * c.hz);
    }
}
