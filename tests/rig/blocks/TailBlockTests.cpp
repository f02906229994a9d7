#include "tests/rig/blocks/TailTypes.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Every delay and reverb built here: they all run on after their input stops.
const char* const tailTypes[] = { "dly_digital", "dly_dual", "dly_tape", "dly_swell", "dly_reverse", "dly_pingpong",
                                  "rev_spring", "rev_plate", "rev_hall", "rev_chamber", "rev_room" };

float noise (int i)
{
    return (float) std::sin (i * 0.913) * 0.4f + (float) std::sin (i * 0.0271 + 1.0) * 0.3f;
}
} // namespace

// Half a second of signal, then silence: nothing allocates, nothing turns denormal, non-finite or louder,
// and the tail reaches silence.
TEST (TailBlocks, TailsDecayToSilenceWithoutAllocating)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    constexpr int signalBlocks = 94; // about 0.5 s
    constexpr int seconds = 14;
    const int totalBlocks = (int) (seconds * rate) / blockSize;

    for (const auto* id : tailTypes)
    {
        for (const bool stereo : { true, false })
        {
            SCOPED_TRACE (juce::String (id) + (stereo ? " stereo" : " mono"));
            auto block = tailtest::makeBlock (id, rate, blockSize);
            tailtest::set (*block, "canais", stereo ? 1.0f : 0.0f);
            tailtest::set (*block, "mix", 100);

            juce::AudioBuffer<float> buffer (2, blockSize);
            std::vector<double> energyPerSecond (seconds, 0.0);
            bool clean = true;
            std::size_t allocations = 0;
            {
                const testing_support::ScopedAllocationCounter counter;
                for (int b = 0; b < totalBlocks; ++b)
                {
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const float x = b < signalBlocks ? noise (b * blockSize + i) : 0.0f;
                        buffer.setSample (0, i, x);
                        buffer.setSample (1, i, -0.5f * x);
                    }
                    block->process (buffer, blockSize, {});
                    const auto second = (size_t) ((b * blockSize) / (int) rate);
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < blockSize; ++i)
                        {
                            const float y = buffer.getSample (ch, i);
                            clean = clean && std::isfinite (y) && std::fpclassify (y) != FP_SUBNORMAL;
                            energyPerSecond[second] += (double) y * y;
                        }
                }
                allocations = counter.count();
            }
            EXPECT_EQ (allocations, 0u);
            EXPECT_TRUE (clean);
            for (int s = 2; s < seconds; ++s)
                EXPECT_LE (energyPerSecond[(size_t) s], energyPerSecond[(size_t) s - 1] * 1.01 + 1e-30) << s;
            EXPECT_LT (energyPerSecond.back(), 1e-10);
        }
    }
}
