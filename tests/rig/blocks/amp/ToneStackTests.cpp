/*
 * Measures the tone stack alone, without the amplifier around it, by sending sines through it and
 * comparing the gain with figures for the analog network. Each stack is prepared for a rate first
 * and given its pots second, then wrapped as a mono process for the sine measurement. The voicings
 * come from the two amplifier blocks, so a changed component value there shows up here.
 */
#include "rig/blocks/amp/TubeAmpBlock.h"
#include "rig/blocks/amp/engine/ToneStack.h"
#include "tests/rig/blocks/SineThrough.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Maps the knob's 0 to 10 onto 0 to 1 along an exponential: knob 5 gives (10 - 1) / 99 = 9/99,
// about 0.09, and knob 10 gives 1.
double bassTaper (double knob) { return (std::pow (10.0, 2.0 * knob / 10.0) - 1.0) / 99.0; }

// Holds the stack by reference, so the stack must outlive the returned function.
blocktest::MonoProcess through (rig::ToneStack& stack)
{
    return [&stack] (float* samples, int n) {
        for (int i = 0; i < n; ++i)
            samples[i] = (float) stack.process (samples[i]);
    };
}
} // namespace

// The network's own response, worked out from its analog transfer function at 192 kHz.
TEST (ToneStack, FollowsTheAnalogNetwork)
{
    constexpr double rate = 192000.0;
    const auto& brit = rig::BritAmpBlock::voicing.toneStack;
    const auto& twin = rig::TwinAmpBlock::voicing.toneStack;
    struct Case
    {
        const char* name;
        rig::ToneStack::Components parts;
        rig::ToneStack::Pots pots;
        double hz, expectedDb;
    };
    // Pots are listed as treble, middle, bass. The British rows' second 0.6 is that model's fixed
    // middle, and their 9/99 is `bassTaper (5)`.
    const Case cases[] = {
        { "British, treble 6, bass 5, 100 Hz", brit, { 0.6, 0.6, 9.0 / 99.0 }, 100, -9.37 },
        { "British, treble 6, bass 5, 400 Hz", brit, { 0.6, 0.6, 9.0 / 99.0 }, 400, -16.86 },
        { "British, treble 6, bass 5, 3 kHz", brit, { 0.6, 0.6, 9.0 / 99.0 }, 3000, -7.60 },
        { "American, treble 6, middle 5, bass 4, 100 Hz", twin, { 0.6, 0.5, bassTaper (4) }, 100, -16.72 },
        { "American, treble 6, middle 5, bass 4, 400 Hz", twin, { 0.6, 0.5, bassTaper (4) }, 400, -19.33 },
        { "American, treble 6, middle 5, bass 4, 3 kHz", twin, { 0.6, 0.5, bassTaper (4) }, 3000, -6.46 },
        { "American, middle 0, 400 Hz", twin, { 0.5, 0.0, bassTaper (5) }, 400, -26.71 },
        { "American, middle 10, 400 Hz", twin, { 0.5, 1.0, bassTaper (5) }, 400, -17.18 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig::ToneStack stack (c.parts);
        stack.prepare (rate);
        stack.setPots (c.pots);
        EXPECT_NEAR (blocktest::sineGainDb (through (stack), c.hz, rate), c.expectedDb, 0.05);
    }
}

// A new rate redesigns the network even when the pots stay where they were.
TEST (ToneStack, RedesignsForANewRateWithThePotsUnmoved)
{
    const rig::ToneStack::Pots pots { 0.6, 0.6, 9.0 / 99.0 };
    rig::ToneStack stack (rig::BritAmpBlock::voicing.toneStack);
    stack.prepare (88200.0);
    stack.setPots (pots);
    // Coefficients kept from 88.2 kHz would give the 100 Hz tone the response meant for about 46
    // Hz (100 * 88200 / 192000).
    stack.prepare (192000.0);
    stack.setPots (pots);
    EXPECT_NEAR (blocktest::sineGainDb (through (stack), 100, 192000.0), -9.37, 0.05);
}
