#include "rig/dsp/FracDelay.h"
#include "rig/dsp/PreDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

// A ring run a stretch at a time must give what it gives one sample at a time: at delays down to the two samples
// the interpolation needs, where a stretch shrinks to a single sample, and across the ring's end.
namespace
{
// Whole and fractional delays, from the shortest a reader may ask for to past a buffer's length.
const double delays[] = { 1.0, 2.0, 2.4, 3.0, 3.5, 7.25, 64.0, 100.6, 900.1 };
// Odd lengths among them, so stretches end anywhere.
const int bufferLengths[] = { 64, 1, 37, 128, 5 };

float signal (int i, int side)
{
    return (float) std::sin (0.05 * i + side) + 0.25f * (float) std::sin (0.31 * i * (side + 1));
}

// Runs `length` samples through `perStretch` in buffers of the lengths above.
template <typename Run>
void inBuffers (int length, Run&& perStretch)
{
    for (int start = 0, turn = 0; start < length; ++turn)
    {
        const int n = std::min (bufferLengths[turn % (int) std::size (bufferLengths)], length - start);
        perStretch (start, n);
        start += n;
    }
}
} // namespace

TEST (FracDelayRuns, PreDelayStretchesMatchSampleBySample)
{
    constexpr int length = 3000;
    for (double delay : delays)
    {
        SCOPED_TRACE (delay);
        rig::PreDelay single, stretched;
        // A ring of 1024 samples: three thousand samples wrap it several times.
        single.prepare (1000.0, 1.0);
        stretched.prepare (1000.0, 1.0);
        std::vector<float> l (length), r (length);
        for (int i = 0; i < length; ++i)
        {
            l[(size_t) i] = signal (i, 0);
            r[(size_t) i] = signal (i, 1);
        }
        auto expectedL = l, expectedR = r;
        for (int i = 0; i < length; ++i)
            single.process (expectedL[(size_t) i], expectedR[(size_t) i], delay);
        inBuffers (length, [&] (int start, int n) { stretched.process (l.data() + start, r.data() + start, n, delay); });
        for (int i = 0; i < length; ++i)
        {
            ASSERT_NEAR (l[(size_t) i], expectedL[(size_t) i], 1e-6f) << i;
            ASSERT_NEAR (r[(size_t) i], expectedR[(size_t) i], 1e-6f) << i;
        }
    }
}

TEST (FracDelayRuns, AllPassStretchesMatchSampleBySample)
{
    constexpr int length = 3000;
    for (double delay : delays)
    {
        if (delay < 2.0) // an all-pass reads at least two samples back
            continue;
        SCOPED_TRACE (delay);
        rig::FracDelay single, stretched;
        single.setSize (1024);
        stretched.setSize (1024);
        std::vector<float> x (length);
        for (int i = 0; i < length; ++i)
            x[(size_t) i] = signal (i, 0);
        auto expected = x;
        for (auto& sample : expected)
            sample = single.allPass (sample, delay, 0.6f);
        inBuffers (length, [&] (int start, int n) { stretched.allPass (x.data() + start, n, delay, 0.6f); });
        for (int i = 0; i < length; ++i)
            ASSERT_NEAR (x[(size_t) i], expected[(size_t) i], 1e-6f) << i;
        EXPECT_EQ (stretched.getWriteIndex(), single.getWriteIndex());
    }
}
