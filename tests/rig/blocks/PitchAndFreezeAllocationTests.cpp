#include "rig/model/Block.h"
#include "rig/model/BlockRegistry.h"
#include "tests/rig/blocks/CleanSamples.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const char* const pitchAndFreezeTypes[] = { "pitch_micro", "pitch_ricochet", "pitch_whammy", "util_freeze" };

using blocktest::clean;
} // namespace

// 2,000 buffers of loud signal at 48 and 96 kHz with every control moving over its range and the block switched
// every 50 buffers, so that the pitch jump glides both ways, the pedal's reader splices and the freeze takes
// snapshots and analyses them: nothing allocates, nothing turns non-finite or denormal. Then, switched off at
// the defaults, silence comes out as silence.
TEST (PitchAndFreezeBlocks, ControlsMoveWithoutAllocatingAndSilenceSettles)
{
    constexpr int blockSize = 128, signalBuffers = 2000;
    for (const double rate : { 48000.0, 96000.0 })
        for (const auto* id : pitchAndFreezeTypes)
        {
            SCOPED_TRACE (std::string (id) + " at " + std::to_string ((int) rate));
            const auto* type = rig::BlockRegistry::find (id);
            ASSERT_NE (type, nullptr);
            auto block = type->create();
            block->prepare (rate, blockSize);
            const auto& params = type->params;
            const int silentBuffers = (int) (4.0 * rate) / blockSize;
            juce::AudioBuffer<float> buffer (2, blockSize);
            bool allClean = true;
            float lastPeak = 1.0f;
            std::size_t allocations = 0;
            {
                const testing_support::ScopedAllocationCounter counter;
                for (int b = 0; b < signalBuffers; ++b)
                {
                    for (size_t j = 0; j < params.size(); ++j)
                    {
                        const double sweep = 0.5 + 0.5 * std::sin (b * 0.011 * (double) (j + 1) + (double) j);
                        block->setLiveValue ((int) j, params[j].min + (float) sweep * (params[j].max - params[j].min));
                    }
                    block->setLiveOn ((b / 50) % 2 == 0);
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const int n = b * blockSize + i;
                        buffer.setSample (0, i, (float) (0.8 * std::sin (n * 0.023) * std::sin (n * 0.00031)));
                        buffer.setSample (1, i, (float) (0.5 * std::sin (n * 0.171 + 1.0)));
                    }
                    // A buffer size that varies too, up to the prepared one.
                    const int n = blockSize - (b % 3) * 21;
                    block->process (buffer, n, { rate, 120.0 });
                    allClean = allClean && clean (buffer, n);
                }
                for (size_t j = 0; j < params.size(); ++j)
                    block->setLiveValue ((int) j, params[j].def);
                block->setLiveOn (false);
                for (int b = 0; b < silentBuffers; ++b)
                {
                    buffer.clear();
                    block->process (buffer, blockSize, { rate, 120.0 });
                    allClean = allClean && clean (buffer, blockSize);
                    lastPeak = buffer.getMagnitude (0, blockSize);
                }
                allocations = counter.count();
            }
            EXPECT_EQ (allocations, 0u);
            EXPECT_TRUE (allClean);
            EXPECT_LT (lastPeak, 1e-6f);
        }
}
