#include "rig/blocks/pitch/Ricochet.h"
#include "rig/model/BlockRegistry.h"
#include "rig/model/RigRuntime.h"
#include "tests/rig/blocks/TailTypes.h"
#include "tests/rig/blocks/TestRate.h"
#include "tests/rig/blocks/pitch/DualEngineProbe.h"
#include "tests/rig/blocks/pitch/RicochetProbe.h"
#include "tests/rig/model/BlockProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using blocktest::rate;
constexpr int blockSize = 64;

std::unique_ptr<rig::Ricochet> makeJump (std::initializer_list<std::pair<const char*, float>> settings = {},
                                         double sampleRate = rate)
{
    auto block = std::make_unique<rig::Ricochet> (tailtest::typeOf ("pitch_ricochet"));
    for (const auto& [id, value] : settings)
        tailtest::set (*block, id, value);
    block->prepare (sampleRate, blockSize);
    return block;
}

float input (long long n)
{
    return 0.3f * std::sin ((float) n * 0.031f) + 0.2f * std::sin ((float) n * 0.0071f + 1.0f);
}

/** Runs `buffers` buffers of the test signal and returns whether the output was the input exactly. */
bool runBuffers (rig::Ricochet& block, int buffers, long long& n, float* peakLevel = nullptr)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    bool unchanged = true;
    for (int b = 0; b < buffers; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            buffer.setSample (0, i, input (n + i));
            buffer.setSample (1, i, -input (n + i + 7));
        }
        block.process (buffer, blockSize, { rate, 120.0 });
        for (int i = 0; i < blockSize; ++i)
            unchanged = unchanged && buffer.getSample (0, i) == input (n + i) && buffer.getSample (1, i) == -input (n + i + 7);
        n += blockSize;
        if (peakLevel != nullptr)
            *peakLevel = std::max (*peakLevel, rig::RicochetProbe { block }.glideLevel());
    }
    return unchanged;
}
} // namespace

// The glide's top gives the interval's ratio; the clamp to two octaves never cuts an interval of the table.
TEST (Ricochet, IntervalsAtTheTopOfTheGlide)
{
    struct Case
    {
        int interval;
        double ratio;
    };
    const Case cases[] = { { 0, 0.25 }, { 1, 0.5 }, { 2, std::exp2 (-7 / 12.0) }, { 6, std::exp2 (2 / 12.0) },
                           { 9, std::exp2 (7 / 12.0) }, { 10, 2.0 }, { 11, 4.0 }, { 14, 4.0 }, { -3, 0.25 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.interval);
        auto block = makeJump ({ { "interval", (float) c.interval }, { "time", 0.01f } });
        long long n = 0;
        runBuffers (*block, 20, n);
        EXPECT_EQ (rig::RicochetProbe { *block }.glideLevel(), 1.0f);
        // "Classic" moves its reader by 1 - ratio per sample; between splices that shows the ratio.
        const rig::DualEngineProbe engine { rig::RicochetProbe { *block }.dualEngine (0) };
        const double before = engine.readDistance();
        juce::AudioBuffer<float> buffer (2, 1);
        buffer.clear();
        block->process (buffer, 1, { rate, 120.0 });
        if (! engine.isFading())
        {
            EXPECT_NEAR (engine.readDistance() - before, 1.0 - c.ratio, 1e-9);
        }
    }
}

// At rest, with the mix at 0, or before the first switch, the block hands back its input unchanged.
TEST (Ricochet, TheInputPassesExactly)
{
    {
        auto block = makeJump();
        block->setLiveOn (false);
        block->reset();
        long long n = 0;
        EXPECT_TRUE (runBuffers (*block, 200, n)) << "off in Trava: level 0";
    }
    for (const auto* engine : { "0", "1" })
    {
        SCOPED_TRACE (engine);
        auto block = makeJump ({ { "mix", 0 }, { "engine", (float) std::atoi (engine) } });
        long long n = 0;
        float peak = 0.0f;
        EXPECT_TRUE (runBuffers (*block, 200, n, &peak)) << "mix 0";
        EXPECT_EQ (peak, 1.0f);
    }
    {
        // Ricochete: a reset takes the present state as seen, so nothing starts until a switch.
        auto block = makeJump ({ { "mode", 1 } });
        long long n = 0;
        float peak = 0.0f;
        EXPECT_TRUE (runBuffers (*block, 200, n, &peak));
        EXPECT_EQ (peak, 0.0f);
    }
}

// Glide lengths in samples; below 0.01 s the control acts as 0.01 s.
TEST (Ricochet, GlideTimes)
{
    struct Case
    {
        float time, returnTime;
        int up, down;
    };
    const Case cases[] = { { 0.15f, 0.25f, 7200, 12000 }, { 0.001f, 0.0f, 480, 480 }, { 0.01f, 2.0f, 480, 96000 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.time);
        auto block = makeJump ({ { "time", c.time }, { "return", c.returnTime } });
        block->setLiveOn (false);
        block->reset();
        juce::AudioBuffer<float> buffer (2, 1);
        const auto samplesUntil = [&] (float level, bool rising) {
            for (int i = 1; i < 200000; ++i)
            {
                buffer.clear();
                block->process (buffer, 1, { rate, 120.0 });
                if (rising ? rig::RicochetProbe { *block }.glideLevel() >= level : rig::RicochetProbe { *block }.glideLevel() <= level)
                    return i;
            }
            return -1;
        };
        // The steps add up in float: a long glide may land a few samples off.
        block->setLiveOn (true);
        EXPECT_NEAR (samplesUntil (1.0f, true), c.up, 1 + c.up / 1000);
        block->setLiveOn (false);
        EXPECT_NEAR (samplesUntil (0.0f, false), c.down, 1 + c.down / 1000);
    }
}

// Ricochete: each switch starts one rise that turns back by itself at the top; a second switch during the rise
// adds nothing, one during the fall rises again from where the level stands, and the level always comes home.
TEST (Ricochet, RicochetGestures)
{
    auto block = makeJump ({ { "mode", 1 }, { "time", 0.1f }, { "return", 0.1f } });
    juce::AudioBuffer<float> buffer (2, 1);
    int tops = 0;
    float level = 0.0f;
    const auto run = [&] (int samples) {
        for (int i = 0; i < samples; ++i)
        {
            buffer.clear();
            block->process (buffer, 1, { rate, 120.0 });
            level = rig::RicochetProbe { *block }.glideLevel();
            tops += level == 1.0f;
        }
    };
    block->setLiveOn (false);
    run (600); // of a 4800-sample rise
    block->setLiveOn (true);
    run (600);
    run (12000);
    EXPECT_EQ (tops, 1) << "two switches in one rise make one gesture";
    EXPECT_EQ (level, 0.0f);

    block->setLiveOn (false);
    run (4800 + 1600);
    const float fallingFrom = level;
    EXPECT_NEAR (fallingFrom, 2.0f / 3.0f, 0.01f);
    block->setLiveOn (true);
    run (1);
    EXPECT_GT (level, fallingFrom) << "rises again from where it stood";
    run (12000);
    EXPECT_EQ (tops, 3);
    EXPECT_EQ (level, 0.0f) << "never sticks";
}

// Through the rig's slot runner: switched off, the block keeps running and glides back over "return".
TEST (Ricochet, SwitchedOffInTheRigItGlidesBack)
{
    rig::RigRuntime runtime (rate, blockSize);
    auto block = makeJump ({ { "time", 0.05f }, { "return", 0.2f } });
    juce::AudioBuffer<float> buffer (2, blockSize);
    const auto runFor = [&] (int buffers) {
        for (int b = 0; b < buffers; ++b)
        {
            buffer.clear();
            runtime.runSlot (block.get(), buffer, blockSize, { rate, 120.0 });
        }
    };
    runFor (50);
    ASSERT_EQ (rig::RicochetProbe { *block }.glideLevel(), 1.0f);
    block->setLiveOn (false);
    runFor (75); // 0.1 s of the 0.2 s return
    EXPECT_NEAR (rig::RicochetProbe { *block }.glideLevel(), 0.5f, 0.01f);
    EXPECT_EQ (rig::BlockProbe { *block }.fadeLevel(), 0.0f);
    runFor (80);
    EXPECT_EQ (rig::RicochetProbe { *block }.glideLevel(), 0.0f);
}
