/*
 * Measures the parametric equaliser from outside, through blocks made by type id and set by
 * parameter id. Cuts, bands and level are judged by their gain on a sine, while settings that must
 * do nothing are judged by exact equality with the input, which is stricter than any tolerance in
 * decibels. Each table case gets a fresh block, so no filter state or fade carries over from the
 * case before.
 */
#include "rig/blocks/eq/ParametricEq.h"
#include "tests/rig/blocks/LinearRamp.h"
#include "tests/rig/blocks/SineThrough.h"
#include "tests/rig/blocks/TailTypes.h"

#include <gtest/gtest.h>

#include <vector>

using tailtest::makeBlock;
using tailtest::set;

namespace
{
using Settings = std::vector<std::pair<const char*, float>>;

// Settings go in before any audio runs. Controls left out keep the block's defaults, and the gains
// expected below count on those adding nothing.
std::unique_ptr<rig::FxBlock> parametric (const Settings& settings, double rate = 48000.0)
{
    auto block = makeBlock ("eq_param", rate);
    for (const auto& [id, v] : settings)
        set (*block, id, v);
    return block;
}

// Whether the block, past its fade-in, gives back exactly what it is given.
bool passesExactly (rig::Block& block, double rate)
{
    const auto input = [] (int i) {
        const auto x = (float) (0.3 * std::sin (i * 2.9) + 0.2 * std::sin (i * 0.013));
        return std::pair<float, float> { x, x };
    };
    const auto out = tailtest::run (block, 8192, input, 256, { rate, 120.0 });
    // Starts at 4096 because the 30 ms fade-in, 1440 samples at 48 kHz, scales the earlier output.
    // The comparison has no tolerance, so a single differing bit fails it.
    for (int i = 4096; i < 8192; ++i)
        if (out.getSample (0, i) != input (i).first)
            return false;
    return true;
}
} // namespace

TEST (ParametricEq, CutsAndBandsHaveTheirGains)
{
    struct Case
    {
        const char* name;
        Settings settings;
        double frequency, expectedDb, tolerance;
    };
    // An octave past the corner, a fourth-order Butterworth cut gives 10 log10(1 + 2^8), about
    // 24.1 dB. The high cut reads 24.71 because the bilinear transform squeezes the top: tan(pi
    // 4000 / 48000) / tan(pi 2000 / 48000) is 2.035, not 2, and 2.035^8 is about 294.
    const Case cases[] = {
        { "cuts at their ends: flat low", { { "lowcut", 20 }, { "highcut", 20000 } }, 25, 0.0, 0.01 },
        { "cuts at their ends: flat high", { { "lowcut", 20 }, { "highcut", 20000 } }, 19000, 0.0, 0.01 },
        { "low cut 200 Hz at its corner", { { "lowcut", 200 } }, 200, -3.01, 0.05 },
        { "low cut 200 Hz an octave down", { { "lowcut", 200 } }, 100, -24.11, 0.05 },
        { "high cut 2 kHz at its corner", { { "highcut", 2000 } }, 2000, -3.01, 0.05 },
        { "high cut 2 kHz an octave up", { { "highcut", 2000 } }, 4000, -24.71, 0.05 },
        { "band 1 boost at its centre", { { "f1", 120 }, { "g1", 12 }, { "q1", 2 } }, 120, 12.0, 0.05 },
        { "band 4 cut at its centre", { { "f4", 5000 }, { "g4", -9 }, { "q4", 0.7f } }, 5000, -9.0, 0.05 },
        { "band 4 cut leaves the bass", { { "f4", 5000 }, { "g4", -9 }, { "q4", 4 } }, 200, 0.0, 0.05 },
        { "level", { { "level", -7.5f } }, 1000, -7.5, 0.01 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto block = parametric (c.settings);
        EXPECT_NEAR (blocktest::sineGainDb (*block, c.frequency), c.expectedDb, c.tolerance);
    }
}

TEST (ParametricEq, HighCutSwitchesOffWhereTheRateLeavesNoRoom)
{
    struct Case
    {
        double rate;
        float highCut;
        bool flat;
    };
    // The switch-off point is 0.45 of the rate where that is the lower limit: 19845 Hz at 44.1
    // kHz, 14400 Hz at 32 kHz. At 48 kHz it would be 21600, past the highest setting used, so
    // there a fixed limit between 19800 and 19900 decides.
    const Case cases[] = {
        { 48000.0, 20000, true }, { 48000.0, 19900, true }, { 48000.0, 19800, false },
        { 44100.0, 19845, true }, { 44100.0, 19800, false },
        { 32000.0, 14400, true }, { 32000.0, 16000, true }, { 32000.0, 14000, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, high cut " + juce::String (c.highCut));
        auto block = parametric ({ { "highcut", c.highCut } }, c.rate);
        EXPECT_EQ (passesExactly (*block, c.rate), c.flat);
    }
}

TEST (ParametricEq, BandAtZeroDecibelsPassesExactly)
{
    struct Case
    {
        float frequency, q;
    };
    const Case cases[] = { { 40, 0.3f }, { 500, 8 }, { 2000, 1 }, { 16000, 8 }, { 7000, 0.3f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.frequency) + " Hz, Q " + juce::String (c.q));
        auto block = makeBlock ("eq_param");
        // All five bands share one frequency and Q, so an error too small to show in one band can
        // add up.
        for (int band = 1; band <= 5; ++band)
        {
            const juce::String n (band);
            set (*block, ("f" + n).toRawUTF8(), c.frequency);
            set (*block, ("q" + n).toRawUTF8(), c.q);
            set (*block, ("g" + n).toRawUTF8(), 0.0f);
        }
        EXPECT_TRUE (passesExactly (*block, 48000.0));
    }
}

// What a level change costs when no band moves shows in the equaliser benchmark's moving level.
TEST (ParametricEq, LevelRampsOver30Milliseconds)
{
    auto block = makeBlock ("eq_param");
    // With a constant 1 as input, the output is the gain itself.
    const auto ones = [] (int) { return std::pair<float, float> { 1.0f, 1.0f }; };

    // A new block fades in from silence over 1440 samples.
    blocktest::expectLinearRamp (tailtest::run (*block, 2048, ones), 0.0f, 1.0f, 1440);

    set (*block, "level", -6.0f);
    blocktest::expectLinearRamp (tailtest::run (*block, 2048, ones), 1.0f, std::pow (10.0f, -6.0f / 20.0f), 1440);
}
