/*
 * Runs one batched placement of 13 read delays per case, then recomputes each delay one step at a
 * time and demands exact float equality, with no tolerance.
 */
#include "rig/blocks/Cloudseed/ReadDelays.h"
#include "rig/dsp/CycleSine.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Cloudseed;

// The modulation placed eight updates at a time must be the one placed singly: the same wrapped phases, the
// same whole delays and gains.
TEST (CloudseedReadDelays, MatchTheSingleSampleForms)
{
    struct Case
    {
        const char* name;
        float depth, centre, atZero, longest;
    };
    // A centre of 10 with depth 30 can swing to -20, and 19100 with depth 200 to 19300, past the
    // longest 19198.
    const Case cases[] = { { "inside the ring", 40.0f, 900.0f, 1.0f, 19198.0f },
                           { "swinging below zero", 30.0f, 10.0f, 1.0f, 19198.0f },
                           { "reaching past the ring", 200.0f, 19100.0f, 0.0f, 19198.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ReadDelays placed;
        float phase = 0.93f, single = 0.93f;
        const float step = 0.0137f * 8.0f;
        // Thirteen is one group of eight plus five left over; the steps span about 1.42 cycles, so
        // the phase wraps.
        placed.Place (phase, step, c.depth, c.centre, c.atZero, c.longest, 13);
        for (int k = 0; k < 13; ++k)
        {
            single += step;
            if (single > 1.0f)
                single = std::fmod (single, 1.0f);
            float d = rig::cycleSine (single) * c.depth + c.centre;
            // Zero or less becomes `atZero`, not zero.
            d = d <= 0.0f ? c.atZero : std::min (d, c.longest);
            EXPECT_EQ (placed.Whole (k), (int) d) << k;
            EXPECT_EQ (placed.GainB (k), d - (float) (int) d) << k;
            EXPECT_EQ (placed.GainA (k), 1.0f - (d - (float) (int) d)) << k;
        }
        // `Place` must also advance the caller's phase.
        EXPECT_EQ (phase, single);
    }
}
