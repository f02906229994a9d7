#include "rig/model/RigRuntime.h"
#include "tests/rig/blocks/TailTypes.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace
{
// Every delay and reverb built here: they all run on after their input stops. The diffuse reverbs' all-pass
// chains lengthen their loops, so their default tails take longer to die away.
struct TailType
{
    const char* id;
    int seconds;
};

const TailType tailTypes[] = {
    { "dly_digital", 14 }, { "dly_dual", 14 },  { "dly_tape", 14 },    { "dly_swell", 14 },   { "dly_reverse", 14 },
    { "dly_pingpong", 14 }, { "rev_spring", 14 }, { "rev_plate", 14 },  { "rev_hall", 14 },    { "rev_chamber", 14 },
    { "rev_room", 14 },    { "rev_cloud", 24 },  { "rev_shimmer", 24 }, { "rev_glitz", 24 },
};

// Test names show the type, not the record's bytes.
void PrintTo (const TailType& type, std::ostream* out)
{
    *out << type.id;
}

float tailInput (int i)
{
    return (float) std::sin (i * 0.913) * 0.4f + (float) std::sin (i * 0.0271 + 1.0) * 0.3f;
}

class TailTypes : public testing::TestWithParam<TailType>
{
};
} // namespace

// Half a second of signal, then silence: nothing allocates (the first buffer after `prepare` included),
// nothing turns denormal, non-finite or louder, and the tail reaches silence. Below the silence floor the
// last few modes may beat against each other, so only louder seconds must keep falling.
TEST_P (TailTypes, TailsDecayToSilenceWithoutAllocating)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    constexpr int signalBlocks = 94; // about 0.5 s
    constexpr double silence = 1e-10;
    const auto [id, seconds] = GetParam();
    const int totalBlocks = (int) (seconds * rate) / blockSize;

    for (const bool stereo : { true, false })
    {
        SCOPED_TRACE (juce::String (id) + (stereo ? " stereo" : " mono"));
        auto block = tailtest::makeBlock (id, rate, blockSize);
        tailtest::set (*block, "canais", stereo ? 1.0f : 0.0f);
        tailtest::set (*block, "mix", 100);

        juce::AudioBuffer<float> buffer (2, blockSize);
        std::vector<double> energyPerSecond ((size_t) seconds, 0.0);
        bool clean = true;
        std::size_t allocations = 0;
        {
            const testing_support::ScopedAllocationCounter counter;
            for (int b = 0; b < totalBlocks; ++b)
            {
                for (int i = 0; i < blockSize; ++i)
                {
                    const float x = b < signalBlocks ? tailInput (b * blockSize + i) : 0.0f;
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
        for (size_t s = 2; s < energyPerSecond.size(); ++s)
        {
            if (energyPerSecond[s - 1] > silence)
            {
                EXPECT_LE (energyPerSecond[s], energyPerSecond[s - 1] * 1.01) << s;
            }
        }
        EXPECT_LT (energyPerSecond.back(), silence);
    }
}

INSTANTIATE_TEST_SUITE_P (EveryTailType, TailTypes, testing::ValuesIn (tailTypes),
                          [] (const testing::TestParamInfo<TailType>& info) { return std::string (info.param.id); });

// Switched off in the rig, a delay's input fades out but the block keeps running: echoes already in the
// line still sound, and nothing new enters it.
TEST (TailBlocks, SwitchedOffDelayRingsOutInTheRig)
{
    constexpr int blockSize = 256;
    rig::RigRuntime runtime (48000.0, blockSize);

    auto block = tailtest::makeBlock ("dly_digital", 48000.0, blockSize);
    tailtest::set (*block, "time", 100);
    tailtest::set (*block, "repeats", 50);
    tailtest::set (*block, "mix", 100);

    juce::AudioBuffer<float> buffer (2, blockSize);
    std::vector<float> out;
    for (int b = 0; b < 80; ++b)
    {
        buffer.clear();
        if (b == 0)
            buffer.setSample (0, 0, 1.0f);
        if (b == 60)
            buffer.setSample (0, 10, 1.0f); // played after the switch-off: must not be repeated
        block->setLiveOn (b < 8); // off after about 43 ms, before the first echo
        runtime.runSlot (block.get(), buffer, blockSize, {});
        for (int i = 0; i < blockSize; ++i)
            out.push_back (buffer.getSample (0, i));
    }

    const auto peakAround = [&out] (int centre) {
        float peak = 0.0f;
        for (int n = centre - 8; n <= centre + 8; ++n)
            peak = std::max (peak, std::abs (out[(size_t) n]));
        return peak;
    };
    EXPECT_GT (peakAround (4800), 0.5f);  // first echo, after the switch-off
    EXPECT_GT (peakAround (9600), 0.25f); // second echo
    const int lateNote = 60 * blockSize + 10;
    EXPECT_NEAR (out[(size_t) lateNote], 1.0f, 1e-3f); // the dry signal passes
    EXPECT_LT (peakAround (lateNote + 4800), 1e-3f);  // but is not delayed
}
