#include "rig/dsp/FastMath.h"
#include "rig/dsp/TriodeCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
// The largest error of an approximation against the library over a dense sweep, relative to the exact value
// where that is above `floor` and absolute below it.
double worstError (const std::function<float (float)>& fast, const std::function<double (double)>& exact, float from,
                   float to, double floor)
{
    double worst = 0.0;
    constexpr int steps = 400000;
    for (int i = 0; i <= steps; ++i)
    {
        const float x = from + (to - from) * (float) i / (float) steps;
        const double reference = exact ((double) x);
        worst = std::max (worst, std::abs ((double) fast (x) - reference) / std::max (std::abs (reference), floor));
    }
    return worst;
}
} // namespace

// Each stand-in against the library in double precision: a float result is itself off by up to 6e-8, so a few
// 1e-7 is a few units in the last place; the drives' -120 dB noise floor is 1e-6.
TEST (FastMath, StaysWithinAFewUnitsInTheLastPlaceOfTheLibrary)
{
    struct Case
    {
        const char* name;
        std::function<float (float)> fast;
        std::function<double (double)> exact;
        float from, to;
        double floor, bound;
    };
    const Case cases[] = {
        { "tanh near zero", [] (float x) { return rig::fastmath::tanh (x); }, [] (double x) { return std::tanh (x); }, -0.01f, 0.01f, 0.0, 3e-7 },
        { "tanh", [] (float x) { return rig::fastmath::tanh (x); }, [] (double x) { return std::tanh (x); }, -20.0f, 20.0f, 1e-30, 5e-7 },
        { "exp", [] (float x) { return rig::fastmath::exp (x); }, [] (double x) { return std::exp (x); }, -80.0f, 80.0f, 1e-30, 3e-7 },
        { "1 / sqrt", [] (float x) { return rig::fastmath::inverseSqrt (x); }, [] (double x) { return 1.0 / std::sqrt (x); }, 1e-6f, 4.0f, 0.0, 2e-7 },
        { "1 / sqrt, large", [] (float x) { return rig::fastmath::inverseSqrt (x); }, [] (double x) { return 1.0 / std::sqrt (x); }, 1.0f, 1e7f, 0.0, 2e-7 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_LT (worstError (c.fast, c.exact, c.from, c.to, c.floor), c.bound);
    }
}

// What the curves' users rely on: silence stays silence, tanh is odd and reaches its rails.
TEST (FastMath, KeepsTheExactPoints)
{
    EXPECT_EQ (rig::fastmath::tanh (0.0f), 0.0f);
    EXPECT_EQ (rig::fastmath::tanh (-0.3f), -rig::fastmath::tanh (0.3f));
    EXPECT_NEAR (rig::fastmath::tanh (1e6f), 1.0f, 3e-7f);
    EXPECT_NEAR (rig::fastmath::tanh (-1e6f), -1.0f, 3e-7f);
    EXPECT_EQ (rig::fastmath::exp (0.0f), 1.0f);
    EXPECT_LT (rig::fastmath::exp (-1000.0f), 1e-37f);
}

// The versions for vector lanes are the same curves: equal to the bit inside tanh's fitted range and over all of
// exp's, +-1 beyond tanh's range, where the plain one's ends are within a few units in the last place of it.
TEST (FastMath, LanewiseCurvesAreThePlainOnes)
{
    for (int i = -400000; i <= 400000; ++i)
    {
        const float x = (float) i * 2.5e-4f;
        const float wide = x * 1000.0f;
        ASSERT_EQ (rig::fastmath::lanewise::exp (x), rig::fastmath::exp (x)) << x;
        ASSERT_EQ (rig::fastmath::lanewise::exp (wide), rig::fastmath::exp (wide)) << wide;
        if (std::abs (x) <= 7.9053111f)
        {
            ASSERT_EQ (rig::fastmath::lanewise::tanh (x), rig::fastmath::tanh (x)) << x;
        }
        else
        {
            ASSERT_EQ (rig::fastmath::lanewise::tanh (x), std::copysign (1.0f, x)) << x;
            ASSERT_NEAR (rig::fastmath::tanh (x), std::copysign (1.0f, x), 3e-7f) << x;
        }
    }
    for (int i = -31600; i <= 31600; ++i)
    {
        const float v = (float) i * 2.5e-4f;
        ASSERT_EQ (rig::lanewise::triodeCurve (v), rig::triodeCurve (v)) << v;
    }
    // Where the plain exp's rounding of half-way points decides its power of two.
    for (int n = -120; n <= 120; ++n)
    {
        const float x = ((float) n + 0.5f) / 1.44269504088896341f;
        ASSERT_EQ (rig::fastmath::lanewise::exp (x), rig::fastmath::exp (x)) << x;
    }
}

TEST (FastMath, SelectPicksTheValueItsConditionNames)
{
    EXPECT_EQ (rig::fastmath::select (true, 1.5f, -2.0f), 1.5f);
    EXPECT_EQ (rig::fastmath::select (false, 1.5f, -2.0f), -2.0f);
    EXPECT_TRUE (std::signbit (rig::fastmath::select (true, -0.0f, 0.0f)));
    EXPECT_EQ (rig::fastmath::inverseSqrt (0.0f) * 0.0f, 0.0f);
}
