/*
 * Stress tests that put the types listed in driveTypes through harsher conditions than normal
 * playing. One streams long, loud audio while the controls keep moving and counts heap
 * allocations; the other holds the controls at their limits and bounds the output. Both fold their
 * per-sample verdicts into one flag and assert it once per case, so a bad stretch reports one
 * failure instead of thousands.
 */
#include "tests/rig/blocks/drive/DriveTesting.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace drivetest;

namespace
{
bool clean (float y)
{
    // Exact zero classifies as FP_ZERO, not FP_SUBNORMAL, so digital silence passes.
    return std::isfinite (y) && std::fpclassify (y) != FP_SUBNORMAL;
}

// A full-scale mix of a low note, a high partial and pick noise.
float loud (int i)
{
    // The weights add up to 1.0, so the mix cannot pass full scale. At 48 kHz, 0.0288 radians per
    // sample is about 220 Hz and 0.913 about 6975 Hz.
    return 0.6f * (float) std::sin (i * 0.0288) + 0.3f * (float) std::sin (i * 0.913) + 0.1f * (float) std::sin (i * 2.71);
}
} // namespace

// Every control sweeps its whole range at its own pace, switches and mono/stereo flipping with them: nothing
// allocates, nothing turns non-finite or denormal, and the block falls silent after the music stops.
TEST (DriveBlocks, ControlsMovingNeitherAllocateNorBreakTheSignal)
{
    constexpr int blockSize = 128, buffers = 2000, silentBuffers = 400;
    for (const auto* id : driveTypes)
    {
        SCOPED_TRACE (id);
        auto block = makeDrive (id, {}, 48000.0, blockSize);
        const auto& params = block->type().params;
        juce::AudioBuffer<float> buffer (2, blockSize);
        bool allClean = true;
        float lastPeak = 0.0f;
        std::size_t allocations = 0;
        {
            // Block and buffer are built before this scope opens, so their own allocations are not
            // counted.
            const testing_support::ScopedAllocationCounter counter;
            for (int b = 0; b < buffers + silentBuffers; ++b)
            {
                if (b < buffers)
                    for (size_t p = 0; p < params.size(); ++p)
                    {
                        // The phase stays within 0 to 1. Parameter 0 takes about 483 buffers per
                        // cycle and parameter p runs p + 1 times as fast; switches also receive
                        // fractional values on the way.
                        const float phase = 0.5f + 0.5f * (float) std::sin (0.013 * b * (double) (p + 1) + (double) p);
                        block->setLiveValue ((int) p, params[p].min + (params[p].max - params[p].min) * phase);
                    }
                for (int i = 0; i < blockSize; ++i)
                {
                    const float x = b < buffers ? loud (b * blockSize + i) : 0.0f;
                    buffer.setSample (0, i, x);
                    buffer.setSample (1, i, -x);
                }
                block->process (buffer, blockSize, {});
                // Cleared for each buffer, so the loop leaves the peak of the last silent buffer
                // alone. std::max keeps its first argument when the second is NaN, so only
                // allClean would reveal one.
                lastPeak = 0.0f;
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                    {
                        allClean = allClean && clean (buffer.getSample (ch, i));
                        lastPeak = std::max (lastPeak, std::abs (buffer.getSample (ch, i)));
                    }
            }
            allocations = counter.count();
        }
        EXPECT_EQ (allocations, 0u);
        EXPECT_TRUE (allClean);
        EXPECT_LT (lastPeak, 1e-5f);
    }
}

// Every control at an end of its range, in four patterns, mono and stereo, with a full-scale square wave.
TEST (DriveBlocks, ExtremeControlsAtFullScaleStayFinite)
{
    enum Pattern { allMin, allMax, evenMax, oddMax };
    for (const auto* id : driveTypes)
        for (const auto pattern : { allMin, allMax, evenMax, oddMax })
            for (const bool stereo : { false, true })
            {
                SCOPED_TRACE (std::string (id) + " pattern " + std::to_string (pattern) + (stereo ? " stereo" : " mono"));
                auto block = makeDrive (id);
                const auto& params = block->type().params;
                for (size_t p = 0; p < params.size(); ++p)
                {
                    const bool high = pattern == allMax || (pattern == evenMax && p % 2 == 0) || (pattern == oddMax && p % 2 == 1);
                    block->setLiveValue ((int) p, high ? params[p].max : params[p].min);
                }
                // Set after the loop, which has already written an extreme to each listed
                // parameter, so that the mono or stereo case wins.
                tailtest::set (*block, "canais", stereo ? 1.0f : 0.0f);
                const auto out = tailtest::run (*block, 9600, [] (int i) {
                    const float x = (i / 40) % 2 == 0 ? 1.0f : -1.0f;
                    return std::pair<float, float> { x, -x };
                });
                bool allClean = true;
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < out.getNumSamples(); ++i)
                        allClean = allClean && clean (out.getSample (ch, i)) && std::abs (out.getSample (ch, i)) < 30.0f;
                EXPECT_TRUE (allClean);
            }
}
