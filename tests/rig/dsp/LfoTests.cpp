#include "rig/dsp/Lfo.h"

#include <gtest/gtest.h>

#include <cmath>

using rig::Lfo;


TEST (Lfo, ShapesTakeTheirValuesAtTheGivenPhase)
{
    const double squareTop = std::tanh (6.0) * 1.0035;
    struct Case
    {
        const char* name;
        int shape;
        double phase;
        double expected;
    };
    const Case cases[] = {
        { "sine at 0", Lfo::sine, 0.0, 0.0 },
        { "sine peaks at a quarter", Lfo::sine, 0.25, 1.0 },
        { "sine troughs at three quarters", Lfo::sine, 0.75, -1.0 },
        { "shape 7 is the sine", 7, 0.25, 1.0 },
        { "shape -1 is the sine", -1, 0.75, -1.0 },
        { "triangle starts at its trough", Lfo::triangle, 0.0, -1.0 },
        { "triangle rises through 0", Lfo::triangle, 0.25, 0.0 },
        { "triangle peaks at half", Lfo::triangle, 0.5, 1.0 },
        { "triangle falls through 0", Lfo::triangle, 0.75, 0.0 },
        { "soft square top", Lfo::softSquare, 0.25, squareTop },
        { "soft square bottom", Lfo::softSquare, 0.75, -squareTop },
        { "soft square crosses at 0", Lfo::softSquare, 0.0, 0.0 },
        { "ramp up starts at -1", Lfo::rampUp, 0.0, -1.0 },
        { "ramp up halfway", Lfo::rampUp, 0.47, 0.0 },
        { "ramp up tops at 0.94", Lfo::rampUp, 0.94, 1.0 },
        { "ramp up falls back along a half cosine", Lfo::rampUp, 0.97, 0.0 },
        { "ramp down is ramp up negated", Lfo::rampDown, 0.2, -(0.4 / 0.94 - 1.0) },
        { "ramp down tail", Lfo::rampDown, 0.99, -(1.0 - 2.0 * (0.5 - 0.5 * std::cos (M_PI * 0.05 / 0.06))) },
        { "lumps: big lump top", Lfo::lumps, 0.25, 1.0 },
        { "lumps: big lump foot", Lfo::lumps, 0.0, -1.0 },
        { "lumps: small lump top", Lfo::lumps, 0.75, 0.6 },
        { "lumps: small lump foot", Lfo::lumps, 0.5, -0.6 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Lfo lfo;
        lfo.setPhase (c.phase);
        EXPECT_NEAR (lfo.next (c.shape), c.expected, 1e-6);
    }
}

TEST (Lfo, StepsAfterTakingTheValueAndWrapsBelowOne)
{
    Lfo lfo;
    lfo.setIncrement (0.3);
    const double phases[] = { 0.0, 0.3, 0.6, 0.9, 0.2, 0.5 };
    for (const double phase : phases)
    {
        SCOPED_TRACE (phase);
        EXPECT_NEAR (lfo.next (Lfo::triangle), phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase, 1e-6);
    }
    EXPECT_NEAR (lfo.phase(), 0.8, 1e-12);
}

// Each wrap starts a new segment from where the last one ended, towards the next value of the shared
// generator rule with seed 12345; eased by a half cosine, the walk has no jumps.
TEST (Lfo, RandomShapeWalksContinuouslyAcrossTheWrap)
{
    constexpr int stepsPerCycle = 512; // a power of two, so the phase lands on 1 exactly
    Lfo lfo;
    lfo.setIncrement (1.0 / stepsPerCycle);

    // A fresh generator's first segment runs from 0 to 0; every cycle after starts, exactly, where the last
    // segment ended: the draw before it.
    rig::Lcg reference { 12345u };
    double segmentStart = 0.0, segmentEnd = 0.0, last = 0.0, largestStep = 0.0;
    for (int cycle = 0; cycle < 6; ++cycle)
    {
        SCOPED_TRACE (cycle);
        for (int n = 0; n < stepsPerCycle; ++n)
        {
            const double v = lfo.next (Lfo::smoothRandom);
            if (n == 0)
            {
                EXPECT_EQ (v, (double) (float) segmentStart);
            }
            largestStep = std::max (largestStep, std::abs (v - last));
            last = v;
        }
        segmentStart = segmentEnd;
        segmentEnd = (double) reference.next();
        ASSERT_GE (segmentEnd, -1.0);
        ASSERT_LT (segmentEnd, 1.0);
        // Halfway through the new segment the half cosine has eased half of the way.
        EXPECT_NEAR (lfo.valueAt (Lfo::smoothRandom, 0.5), 0.5 * (segmentStart + segmentEnd), 1e-12);
    }
    // A half-cosine ease between values at most 2 apart moves at most pi per cycle, pi / 512 per step.
    EXPECT_LT (largestStep, M_PI / stepsPerCycle + 1e-6);
}
