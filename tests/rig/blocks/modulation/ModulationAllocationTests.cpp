#include "rig/model/BlockRegistry.h"
#include "tests/rig/blocks/TailTypes.h"
#include "tests/rig/blocks/CleanSamples.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const char* const modulationTypes[] = { "mod_juliet", "mod_basictrem", "mod_monolith", "mod_rotary", "mod_supreme" };

float modulationInput (int i)
{
    return (float) std::sin (i * 0.913) * 0.5f + (float) std::sin (i * 0.0271 + 1.0) * 0.4f;
}

using blocktest::clean;
} // namespace

// 2,000 buffers of loud signal with every control (channels, the rotary's room and the tempo included) moving
// across its whole range at its own pace: nothing allocates, nothing turns non-finite or denormal. Then
// silence: each block settles to silence within three seconds.
TEST (ModulationBlocks, ControlsMoveWithoutAllocatingAndSilenceSettles)
{
    constexpr int blockSize = 128, signalBuffers = 2000, silentBuffers = 3 * 48000 / blockSize;
    for (const auto* id : modulationTypes)
    {
        SCOPED_TRACE (id);
        auto block = tailtest::makeBlock (id, 48000.0, blockSize);
        const auto& params = block->type().params;
        juce::AudioBuffer<float> buffer (2, blockSize);
        bool allClean = true;
        std::size_t allocations = 0;
        {
            const testing_support::ScopedAllocationCounter counter;
            for (int b = 0; b < signalBuffers; ++b)
            {
                for (size_t j = 0; j < params.size(); ++j)
                {
                    const double sweep = 0.5 + 0.5 * std::sin (b * 0.013 * (double) (j + 1) + (double) j);
                    block->setLiveValue ((int) j, params[j].min + (float) sweep * (params[j].max - params[j].min));
                }
                for (int i = 0; i < blockSize; ++i)
                {
                    buffer.setSample (0, i, modulationInput (b * blockSize + i));
                    buffer.setSample (1, i, -modulationInput (b * blockSize + i + 11));
                }
                // A block size that varies too, up to the prepared one.
                const int n = blockSize - (b % 3) * 17;
                block->process (buffer, n, { 48000.0, 60.0 + 140.0 * (0.5 + 0.5 * std::sin (b * 0.01)) });
                allClean = allClean && clean (buffer, n);
            }
            float lastPeak = 0.0f;
            for (int b = 0; b < silentBuffers; ++b)
            {
                buffer.clear();
                block->process (buffer, blockSize, { 48000.0, 120.0 });
                allClean = allClean && clean (buffer, blockSize);
                lastPeak = buffer.getMagnitude (0, blockSize);
            }
            allocations = counter.count();
            EXPECT_LT (lastPeak, 1e-6f);
        }
        EXPECT_EQ (allocations, 0u);
        EXPECT_TRUE (allClean);
    }
}
