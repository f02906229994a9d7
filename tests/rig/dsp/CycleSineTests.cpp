#include "rig/dsp/CycleSine.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (CycleSine, FollowsTheLibrarySineOverEveryPhase)
{
    double worst = 0.0;
    for (int i = -20000; i <= 220000; ++i)
    {
        const float cycles = (float) i / 200000.0f;
        worst = std::max (worst, std::abs ((double) rig::cycleSine (cycles) - std::sin (2.0 * M_PI * (double) cycles)));
    }
    EXPECT_LT (worst, 3e-7);
    EXPECT_EQ (rig::cycleSine (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (rig::cycleSine (0.25f), 1.0f);
    EXPECT_FLOAT_EQ (rig::cycleSine (0.75f), -1.0f);
}
