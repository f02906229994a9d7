/*
 * Runs four blocks through 2000 stereo buffers of 128 frames each, setting every parameter before
 * each process call. Results are gathered in two locals and asserted only after the counter's
 * scope closes, so Google Test's own allocations stay out of the count.
 */
#include "tests/rig/blocks/TailTypes.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

// Every control sweeps its whole range, a step every buffer: the amplifiers and cabinets redesign their
// filters and restart their ramps on the audio thread without allocating, and stay finite and normal.
TEST (AmpAndCabinetBlocks, ControlsMovingEveryBufferAllocateNothing)
{
    constexpr int blockSize = 128, buffers = 2000;
    for (const char* id : { "amp_brit", "amp_twin", "cab_brit", "cab_twin" })
    {
        SCOPED_TRACE (id);
        const auto& type = tailtest::typeOf (id);
        auto block = type.create();
        block->prepare (48000.0, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);

        bool clean = true;
        std::size_t allocations = 0;
        {
            // Counting starts after create and prepare, which may allocate.
            const testing_support::ScopedAllocationCounter counter;
            for (int b = 0; b < buffers; ++b)
            {
                for (size_t p = 0; p < type.params.size(); ++p)
                {
                    const auto& spec = type.params[p];
                    // The position stays within 0 to 1, and adding p keeps neighbouring parameters
                    // one radian apart: at b = 0 the first sits at 0.5, mid-range.
                    const float position = 0.5f + 0.5f * std::sin ((float) b * 0.37f + (float) p);
                    block->setLiveValue ((int) p, spec.min + (spec.max - spec.min) * position);
                }
                for (int i = 0; i < blockSize; ++i)
                {
                    // The phase counts samples across buffers, so the tone does not jump at their
                    // edges.
                    const float x = 0.7f * std::sin ((float) (b * blockSize + i) * 0.031f);
                    buffer.setSample (0, i, x);
                    buffer.setSample (1, i, 0.5f * x);
                }
                block->process (buffer, blockSize, { 48000.0, 120.0 });
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const float y = buffer.getSample (ch, i);
                        // One bad sample keeps this false for the rest of the run; exact zeros
                        // pass, as they are not subnormal.
                        clean = clean && std::isfinite (y) && std::fpclassify (y) != FP_SUBNORMAL && std::abs (y) < 4.0f;
                    }
            }
            allocations = counter.count();
        }
        EXPECT_EQ (allocations, 0u);
        EXPECT_TRUE (clean);
    }
}
