#include "tests/rig/blocks/TailTypes.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The equalisers, compressors and the volume and gain blocks.
const char* const sweptTypes[] = { "eq_10", "eq_6", "eq_7", "eq_mark", "eq_param", "comp_sp", "comp_fet", "comp_opto",
                              "util_volume", "util_gain" };

// Every control somewhere on its travel, each on its own slow sweep, so that sliders, choices and
// "canais" all move from buffer to buffer.
void moveEveryControl (rig::Block& block, int bufferIndex)
{
    const auto& params = block.type().params;
    for (size_t j = 0; j < params.size(); ++j)
    {
        const auto& p = params[j];
        const double phase = 0.5 + 0.5 * std::sin (bufferIndex * (0.013 + 0.007 * (double) j) + (double) j);
        block.setLiveValue ((int) j, (float) (p.min + (p.max - p.min) * phase));
    }
}

void resetControls (rig::Block& block)
{
    const auto& params = block.type().params;
    for (size_t j = 0; j < params.size(); ++j)
        block.setLiveValue ((int) j, params[j].def);
}
} // namespace

// 2000 buffers of a loud signal with every control moving, then silence: nothing allocates, nothing turns
// non-finite or denormal, and the silence comes out as silence.
TEST (ControlSweep, MovingControlsAllocateNothingAndSilenceSettles)
{
    constexpr int blockSize = 256, signalBuffers = 2000, silentBuffers = 400;
    for (const auto* id : sweptTypes)
    {
        SCOPED_TRACE (id);
        auto block = tailtest::makeBlock (id, 48000.0, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        bool clean = true;
        float lastPeak = 0.0f;
        std::size_t allocations = 0;
        {
            const testing_support::ScopedAllocationCounter counter;
            for (int b = 0; b < signalBuffers + silentBuffers; ++b)
            {
                if (b < signalBuffers)
                    moveEveryControl (*block, b);
                else if (b == signalBuffers)
                    resetControls (*block);
                for (int i = 0; i < blockSize; ++i)
                {
                    const int n = b * blockSize + i;
                    const float x = b < signalBuffers ? (float) (0.9 * std::sin (n * 0.031) * std::sin (n * 0.00021)) : 0.0f;
                    buffer.setSample (0, i, x);
                    buffer.setSample (1, i, b < signalBuffers ? (float) (0.5 * std::sin (n * 0.17)) : 0.0f);
                }
                block->process (buffer, blockSize, {});
                lastPeak = buffer.getMagnitude (0, blockSize);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const float y = buffer.getSample (ch, i);
                        clean = clean && std::isfinite (y) && std::fpclassify (y) != FP_SUBNORMAL;
                    }
            }
            allocations = counter.count();
        }
        EXPECT_EQ (allocations, 0u);
        EXPECT_TRUE (clean);
        EXPECT_LT (lastPeak, 1e-9f);
    }
}
