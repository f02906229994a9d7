#include "rig/blocks/drive/DriveShaping.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (DriveShaping, SoftClipIsLinearWhenSmallAndLeansOnItsCeilings)
{
    for (const float x : { 1e-4f, -1e-4f, 1e-3f })
        EXPECT_NEAR (rig::powerSoftClip (x, 0.5f), x, std::abs (x) * 1e-3f);

    EXPECT_NEAR (rig::powerSoftClip (1e4f, 0.55f), 0.55f, 1e-4f);
    EXPECT_NEAR (rig::powerSoftClip (-1e4f, 0.55f), -0.55f, 1e-4f);
    EXPECT_NEAR (rig::powerSoftClip (1e4f, 0.32f, 0.30f), 0.32f, 1e-4f);
    EXPECT_NEAR (rig::powerSoftClip (-1e4f, 0.32f, 0.30f), -0.30f, 1e-4f);

    // Rising all the way: no fold-over between the knee and the ceiling.
    float previous = 0.0f;
    for (float x = 0.01f; x < 100.0f; x *= 1.1f)
    {
        const float y = rig::powerSoftClip (x, 0.5f);
        EXPECT_GT (y, previous) << x;
        previous = y;
    }
}

// The curve without the library's pow: against the exact curve in double precision, within 3e-7 of the value
// (a few units in the last place; the library's own float pow comes to 2.5e-7), on both sides of the knee.
TEST (DriveShaping, SoftClipStaysWithinAFewUnitsInTheLastPlaceOfTheExactCurve)
{
    for (const float ceiling : { 0.55f, 0.3f, 0.62f })
    {
        SCOPED_TRACE (ceiling);
        double worst = 0.0;
        for (int i = -400000; i <= 400000; ++i)
        {
            // Dense around the knee, reaching far into the flat part.
            const float x = (float) i * 2.5e-6f * (1.0f + std::abs ((float) i) * 2.5e-4f);
            const double r = std::abs ((double) x) / ceiling;
            const double exact = x / std::pow (1.0 + std::pow (r, 2.5), 0.4);
            if (exact != 0.0)
                worst = std::max (worst, std::abs (rig::powerSoftClip (x, ceiling) - exact) / std::abs (exact));
        }
        EXPECT_LT (worst, 3e-7);
    }
    EXPECT_EQ (rig::powerSoftClip (0.0f, 0.5f), 0.0f);
    EXPECT_NEAR (rig::powerSoftClip (1e30f, 0.5f), 0.5f, 1e-6f);
}

TEST (DriveShaping, LevelLawAndKnobTone)
{
    struct Case
    {
        float knob, level;
    };
    for (const auto& c : { Case { 5, 1 }, Case { -1, 0 }, Case { 0, 0 }, Case { 10, 4 }, Case { 12, 4 }, Case { 2.5f, 0.25f } })
        EXPECT_FLOAT_EQ (rig::levelLaw (c.knob), c.level) << c.knob;

    EXPECT_FLOAT_EQ (rig::knobTone (0), -1);
    EXPECT_FLOAT_EQ (rig::knobTone (5), 0);
    EXPECT_FLOAT_EQ (rig::knobTone (10), 1);
}

// The tilt's gain on a steady sine well below and well above its split.
TEST (DriveShaping, TiltIsFlatAtZeroAndTradesLowsForHighs)
{
    const auto gainAt = [] (float tilt, double hz) {
        constexpr double rate = 384000.0;
        rig::OnePole split;
        split.setCutoff (1100.0, rate);
        rig::TiltTone tone;
        tone.setTilt (tilt);
        double peak = 0.0;
        for (int i = 0; i < 200000; ++i)
        {
            const auto x = (float) std::sin (2.0 * M_PI * hz * i / rate);
            const float y = tone.process (split, x);
            if (tilt == 0.0f)
            {
                EXPECT_NEAR (y, x, 1e-6f);
            }
            if (i > 100000)
                peak = std::max (peak, (double) std::abs (y));
        }
        return peak;
    };
    EXPECT_NEAR (gainAt (0.0f, 50.0), 1.0, 1e-3);
    EXPECT_NEAR (gainAt (1.0f, 20.0), 0.4, 0.01);
    EXPECT_NEAR (gainAt (1.0f, 40000.0), 2.4, 0.05);
    EXPECT_NEAR (gainAt (-1.0f, 20.0), 1.0, 0.01);
    EXPECT_NEAR (gainAt (-1.0f, 40000.0), 0.05, 0.03);
}
