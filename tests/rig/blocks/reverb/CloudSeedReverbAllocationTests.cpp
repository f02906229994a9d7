/*
 * Runs three reverb types through 600 buffers each, a tone and then silence, and gathers the
 * results in plain variables that are checked only after the counted stretch ends.
 */
#include "rig/blocks/reverb/CloudSeedReverb.h"
#include "tests/rig/blocks/TailTypes.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

// Every control swept while the audio runs, in buffers up to longer than prepared: nothing allocates and
// every sample stays finite and normal.
TEST (CloudSeedReverb, MovingControlsNeitherAllocateNorLeaveNormalNumbers)
{
    constexpr int prepared = 256;
    const int sizes[] = { 256, 64, 1, 600, 256, 17 };
    for (const char* id : { "rev_cloud", "rev_shimmer", "rev_glitz" })
    {
        SCOPED_TRACE (id);
        auto block = tailtest::makeBlock (id, 48000.0, prepared);
        const auto& params = block->type().params;
        juce::AudioBuffer<float> buffer (2, 600);
        bool clean = true;
        std::size_t allocations = 0;
        {
            // Starts after the block and buffer are built, so their own allocations stay out of
            // the count.
            const testing_support::ScopedAllocationCounter counter;
            for (int b = 0; b < 600; ++b)
            {
                // Each control sweeps its range at its own speed.
                for (size_t p = 0; p < params.size(); ++p)
                {
                    const auto& spec = params[p];
                    // Phase stays within 0 to 1, so values keep to the control's range; control 0
                    // moves 0.01 rad a buffer, nearly one full cycle in 600 buffers.
                    const double phase = 0.5 + 0.5 * std::sin (b * (0.01 + 0.007 * (double) p));
                    block->setLiveValue ((int) p, spec.min + (float) phase * (spec.max - spec.min));
                }
                const int n = sizes[b % 6];
                for (int i = 0; i < n; ++i)
                {
                    // The last 100 buffers are silent, letting the tail decay towards the tiny
                    // values where subnormals would appear.
                    const float x = b < 500 ? 0.4f * (float) std::sin ((b * 600 + i) * 0.05) : 0.0f;
                    buffer.setSample (0, i, x);
                    buffer.setSample (1, i, -x);
                }
                block->process (buffer, n, {});
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < n; ++i)
                    {
                        const float y = buffer.getSample (ch, i);
                        // Exact zero passes, as it is not classed as subnormal; one bad sample
                        // keeps the flag false for the rest of the run.
                        clean = clean && std::isfinite (y) && std::fpclassify (y) != FP_SUBNORMAL;
                    }
            }
            allocations = counter.count();
        }
        EXPECT_EQ (allocations, 0u);
        EXPECT_TRUE (clean);
    }
}
