/*
 * Checks the sine that takes its phase in cycles against the library's, and its lane-wise form
 * against the single one, which it must equal exactly.
 */
#include "rig/dsp/CycleSine.h"
#include "rig/dsp/FloatLanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

TEST (CycleSine, FollowsTheLibrarySineOverEveryPhase)
{
    double worst = 0.0;
    // From -0.1 to 1.1 cycles, so both sides of 0 and of 1 are covered.
    for (int i = -20000; i <= 220000; ++i)
    {
        const float cycles = (float) i / 200000.0f;
        // The library gets the phase already rounded to float, so only the sine's own error
        // counts.
        worst = std::max (worst, std::abs ((double) rig::cycleSine (cycles) - std::sin (2.0 * M_PI * (double) cycles)));
    }
    EXPECT_LT (worst, 3e-7);
    EXPECT_EQ (rig::cycleSine (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (rig::cycleSine (0.25f), 1.0f);
    EXPECT_FLOAT_EQ (rig::cycleSine (0.75f), -1.0f);
}

// Sines taken eight at once must be the ones taken singly, so that modulators may place them either way.
TEST (CycleSine, LanesGiveTheSingleSines)
{
    using namespace rig::dsp;
    // Includes phases a hair below the quarter and the whole cycle, and some outside 0 to 1.
    const float phases[] = { 0.0f, 0.1f, 0.2499999f, 0.25f, 0.3f, 0.5f, 0.74f, 0.75f, 0.9999999f, 1.0f, -0.3f, 2.6f, 0.0625f, 0.49f, 0.51f, 0.875f };
    static_assert (std::size (phases) % lanes == 0);
    for (size_t k = 0; k < std::size (phases); k += lanes)
    {
        const Floats sines = cycleSine (load (phases + k));
        for (int l = 0; l < lanes; ++l)
            EXPECT_EQ (sines[l], rig::cycleSine (phases[k + (size_t) l])) << phases[k + (size_t) l];
    }
}
