/*
 * Recomputes modulated read delays one update at a time with scalar code and requires ReadDelays
 * to give exactly the same whole delays, gains and final phases. The first test holds one
 * modulator's batch against that scalar loop. The second holds several modulators placed together
 * against the single placement, so it relies on the first for the values themselves.
 */
#include "rig/blocks/reverb/diffuse/ReadDelays.h"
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
    // With a sine between -1 and 1 the delays span 860 to 940, -20 to 40 and 18900 to 19300, so
    // the last two rows reach the lower and upper limits.
    const Case cases[] = { { "inside the ring", 40.0f, 900.0f, 1.0f, 19198.0f },
                           { "swinging below zero", 30.0f, 10.0f, 1.0f, 19198.0f },
                           { "reaching past the ring", 200.0f, 19100.0f, 0.0f, 19198.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ReadDelays placed;
        float phase = 0.93f, single = 0.93f;
        const float step = 0.0137f * 8.0f;
        // Thirteen updates make one group of eight and a remainder of five.
        placed.Place (phase, step, c.depth, c.centre, c.atZero, c.longest, 13);
        for (int k = 0; k < 13; ++k)
        {
            // The phase steps before it is read: update 0 uses 0.93 + 0.1096 = 1.0396, wrapped to
            // 0.0396.
            single += step;
            if (single > 1.0f)
                single = std::fmod (single, 1.0f);
            float d = rig::cycleSine (single) * c.depth + c.centre;
            // Only delays of 0 or less take atZero; 0.5 stays, giving whole delay 0 and both gains
            // 0.5.
            d = d <= 0.0f ? c.atZero : std::min (d, c.longest);
            EXPECT_EQ (placed.Whole (k), (int) d) << k;
            EXPECT_EQ (placed.GainB (k), d - (float) (int) d) << k;
            EXPECT_EQ (placed.GainA (k), 1.0f - (d - (float) (int) d)) << k;
        }
        // Place leaves the advanced phase in its argument, so a following call can carry on from
        // there.
        EXPECT_EQ (phase, single);
    }
}

// Modulators placed side by side, each with its own phase, step, depth and centre, get exactly what each placed
// alone gets, phases crossing 1 included, whatever lanes are left unused.
TEST (CloudseedReadDelays, SideBySideMatchesEachPlacedAlone)
{
    constexpr int modulators = 5, updates = 13;
    const float phases[modulators] = { 0.93f, 0.01f, 0.5f, 0.999f, 0.27f };
    const float steps[modulators] = { 0.0137f * 8.0f, 0.0002f, 0.031f, 0.0009f * 8.0f, 0.07f };
    const float depths[modulators] = { 40.0f, 0.0f, 30.0f, 200.0f, 12.5f };
    const float centres[modulators] = { 900.0f, 480.0f, 10.0f, 19100.0f, 2345.0f };
    // Lanes beyond the five modulators stay zero.
    rig::dsp::Floats lanePhases {}, laneSteps {}, laneDepths {}, laneCentres {};
    for (int l = 0; l < modulators; ++l)
    {
        lanePhases[l] = phases[l];
        laneSteps[l] = steps[l];
        laneDepths[l] = depths[l];
        laneCentres[l] = centres[l];
    }
    ReadDelays together[modulators];
    ReadDelays::PlaceSideBySide (lanePhases, laneSteps, laneDepths, laneCentres, 1.0f, 19198.0f, updates, together, modulators);
    for (int l = 0; l < modulators; ++l)
    {
        SCOPED_TRACE (l);
        ReadDelays alone;
        float phase = phases[l];
        alone.Place (phase, steps[l], depths[l], centres[l], 1.0f, 19198.0f, updates);
        for (int k = 0; k < updates; ++k)
        {
            EXPECT_EQ (together[l].Whole (k), alone.Whole (k)) << k;
            EXPECT_EQ (together[l].GainA (k), alone.GainA (k)) << k;
            EXPECT_EQ (together[l].GainB (k), alone.GainB (k)) << k;
        }
        EXPECT_EQ (lanePhases[l], phase);
    }
}
