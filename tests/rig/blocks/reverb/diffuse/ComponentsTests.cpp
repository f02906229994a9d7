#include "rig/blocks/reverb/diffuse/AllpassDiffuser.h"
#include "rig/blocks/reverb/diffuse/ModulatedAllpass.h"
#include "rig/blocks/reverb/diffuse/ModulatedDelay.h"
#include "rig/blocks/reverb/diffuse/RandomBuffer.h"
#include "rig/blocks/reverb/diffuse/ReverbChannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using namespace Cloudseed;

namespace
{
std::vector<float> impulse (int length)
{
    std::vector<float> x ((size_t) length, 0.0f);
    x[0] = 1.0f;
    return x;
}
} // namespace

TEST (CloudseedRandom, SeedsRepeatAndCrossSeedsBlendTheComplement)
{
    const auto zero = RandomBuffer::Generate (0, 3);
    ASSERT_EQ (zero.size(), 3u);
    EXPECT_EQ (zero[0], (float) 1 * 0x1p-32f);
    EXPECT_EQ (zero[1], (float) 22695478u * 0x1p-32f);

    EXPECT_EQ (RandomBuffer::Generate (217, 64), RandomBuffer::Generate (217, 64));
    EXPECT_NE (RandomBuffer::Generate (217, 64), RandomBuffer::Generate (218, 64));
    EXPECT_EQ (RandomBuffer::Generate (217, 64, 0.0f), RandomBuffer::Generate (217, 64));
    EXPECT_EQ (RandomBuffer::Generate (217, 64, 1.0f), RandomBuffer::Generate (~(std::int64_t) 217, 64));

    const auto half = RandomBuffer::Generate (364, 64, 0.5f);
    const auto a = RandomBuffer::Generate (364, 64);
    const auto b = RandomBuffer::Generate (~(std::int64_t) 364, 64);
    for (size_t i = 0; i < half.size(); ++i)
    {
        EXPECT_FLOAT_EQ (half[i], 0.5f * a[i] + 0.5f * b[i]);
        EXPECT_GE (a[i], 0.0f);
        EXPECT_LE (a[i], 1.0f);
    }
}

TEST (CloudseedModulatedDelay, DelaysAndFollowsANewLengthWithinEightSamples)
{
    ModulatedDelay delay;
    delay.SetDelay (37);
    auto x = impulse (100);
    delay.Process (x.data(), (int) x.size());
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (x[(size_t) i], i == 37 ? 1.0f : 0.0f) << i;

    // Set to 0 samples, it passes its input unchanged from its next update on.
    delay.SetDelay (0);
    std::vector<float> ramp (64);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 1.0f + (float) i;
    auto y = ramp;
    delay.Process (y.data(), (int) y.size());
    for (size_t i = 8; i < y.size(); ++i)
        EXPECT_EQ (y[i], ramp[i]) << i;

    // Passing its input, it still keeps it: a longer delay then reads what went through.
    std::vector<float> passed (61);
    for (size_t i = 0; i < passed.size(); ++i)
        passed[i] = 100.0f + (float) i;
    auto z = passed;
    delay.Process (z.data(), (int) z.size());
    EXPECT_EQ (z, passed);
    delay.SetDelay (20);
    std::vector<float> silence (20, 0.0f);
    delay.Process (silence.data(), (int) silence.size());
    // 225 samples in, the new delay is placed at the call's eighth sample.
    for (size_t i = 7; i < silence.size(); ++i)
        EXPECT_EQ (silence[i], passed[41 + i]) << i;
}

TEST (CloudseedModulatedAllpass, SwingReachingTheDelayIsCutToOneSampleShort)
{
    ModulatedAllpass stage;
    stage.SetDelay (100);
    stage.SetAmount (150.0f);
    stage.SetRate (0.001f);
    float x = 0.0f;
    stage.ProcessWithMod (&x, &x, 1);
    EXPECT_EQ (stage.Amount(), 99.0f);
    stage.ProcessWithMod (&x, &x, 1);
    EXPECT_EQ (stage.Amount(), 99.0f);
}

// The early stages reach about 70 ms plus their swing: at every rate the ring holds the longest delay and
// swing the core can set, whole.
TEST (CloudseedModulatedAllpass, RingsHoldTheLongestStageAtEveryRate)
{
    for (const int sampleRate : { 44100, 48000, 96000, 192000, 352800, 384000 })
    {
        SCOPED_TRACE (sampleRate);
        ModulatedAllpass stage (ReverbChannel::AllpassBufferSize (sampleRate));
        const int longest = (int) (sampleRate * 0.1 + 1.15 * 0.0025 * sampleRate);
        stage.SetDelay (longest);
        stage.SetFeedback (0.5f);
        auto x = impulse (longest + 10);
        stage.ProcessFixed (x.data(), x.data(), (int) x.size());
        EXPECT_FLOAT_EQ (x[0], -0.5f);
        EXPECT_FLOAT_EQ (x[(size_t) longest], 0.75f);
        EXPECT_EQ (x[(size_t) longest - 1], 0.0f);
    }
    EXPECT_EQ (ReverbChannel::AllpassBufferSize (48000), ModulatedAllpass::minBufferSize);
}

// The rings go round only as far as the delay reaches: a delay shortened while a ring sounds keeps reading
// the samples written that long ago, in calls long and short, on every path through the ring.
TEST (CloudseedModulated, ADelayShortenedWhileSoundingReadsWhatWasWritten)
{
    enum Path
    {
        allpassFixed,
        allpassModulated,
        delayLine
    };
    struct Case
    {
        int call;
        Path path;
    };
    for (const Case c : { Case { 64, allpassFixed }, Case { 5, allpassFixed }, Case { 64, allpassModulated },
                          Case { 3, allpassModulated }, Case { 64, delayLine }, Case { 7, delayLine } })
    {
        SCOPED_TRACE (testing::Message() << "call " << c.call << " path " << c.path);
        ModulatedAllpass stage (1000);
        stage.SetFeedback (0.6f);
        ModulatedDelay line (1000);
        // Modulated with no swing, the reads sit on whole samples, as the fixed path's do.
        stage.SetRate (0.001f);
        line.SetRate (0.001f);
        std::vector<float> stored;
        int heard = 0;
        for (int n = 0, delay = 700; n < 4000; n += c.call)
        {
            if (n >= 2000)
                delay = 150;
            stage.SetDelay (delay);
            line.SetDelay (delay);
            const int count = std::min (c.call, 4000 - n);
            std::vector<float> x ((size_t) count), y ((size_t) count);
            for (int i = 0; i < count; ++i)
                x[(size_t) i] = (float) std::sin (0.05 * (n + i)) + ((n + i) % 97 == 0 ? 1.0f : 0.0f);
            if (c.path == allpassFixed)
                stage.ProcessFixed (x.data(), y.data(), count);
            else if (c.path == allpassModulated)
                stage.ProcessWithMod (x.data(), y.data(), count);
            else
            {
                y = x;
                line.Process (y.data(), count);
            }
            for (int i = 0; i < count; ++i)
            {
                // A modulated path takes a new delay at its next update, every eight samples; the fixed at once.
                const int m = n + i;
                if (c.path == allpassFixed || m % ModulatedAllpass::updateInterval == 0)
                    heard = delay;
                if (c.path == delayLine)
                {
                    stored.push_back (x[(size_t) i]);
                    ASSERT_EQ (y[(size_t) i], m >= heard ? stored[(size_t) (m - heard)] : 0.0f) << m;
                    continue;
                }
                const float r = m >= heard ? stored[(size_t) (m - heard)] : 0.0f;
                const float v = 0.6f * r + x[(size_t) i];
                stored.push_back (v);
                ASSERT_NEAR (y[(size_t) i], r - 0.6f * v, 1e-5f) << m;
            }
        }
    }
}

// Calls of 64 samples take whole updates eight samples at once; calls of a few samples take every sample
// singly. Small rings wrap every few calls, and swings down to a few samples bring the reads near the writes.
TEST (CloudseedModulated, EightSamplesAtOnceMatchTheSamplesTakenSingly)
{
    struct Case
    {
        int ring, delay;
        float amount;
    };
    for (const Case c : { Case { 83, 30, 25.0f }, Case { 200, 12, 9.0f }, Case { 1021, 400, 40.0f } })
    {
        SCOPED_TRACE (c.ring);
        std::vector<float> x (4096);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = (float) std::sin (0.37 * (double) i) * (float) std::cos (0.011 * (double) i);

        const auto run = [&] (auto process, int call) {
            auto y = x;
            for (int start = 0; start < (int) y.size(); start += call)
                process (y.data() + start, std::min (call, (int) y.size() - start));
            return y;
        };
        const auto allpass = [&] (int call) {
            ModulatedAllpass stage (c.ring);
            stage.SetDelay (c.delay);
            stage.SetAmount (c.amount);
            stage.SetRate (0.0007f);
            stage.SetFeedback (0.6f);
            return run ([&] (float* y, int n) { stage.ProcessWithMod (y, y, n); }, call);
        };
        const auto delay = [&] (int call) {
            ModulatedDelay line (c.ring);
            line.SetDelay (c.delay);
            line.SetAmount (c.amount);
            line.SetRate (0.0007f);
            return run ([&] (float* y, int n) { line.Process (y, n); }, call);
        };
        for (const auto& [together, singly] : { std::pair { allpass (64), allpass (3) }, std::pair { delay (64), delay (3) } })
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_NEAR (together[i], singly[i], 1e-6f) << i;
    }
}

TEST (CloudseedAllpassDiffuser, StagesSpreadOverTheDelayAndNoneActsAsOne)
{
    AllpassDiffuser diffuser (48000);
    diffuser.SetSeed (184, 0.0f);
    diffuser.SetDelay (3000);
    for (int i = 0; i < AllpassDiffuser::maxStages; ++i)
    {
        EXPECT_GE (diffuser.Stage (i).Delay(), 300) << i;
        EXPECT_LE (diffuser.Stage (i).Delay(), 3000) << i;
    }

    // The same seeds build the same diffuser, phases included; stages 0 plays as 1.
    auto run = [] (int stages) {
        AllpassDiffuser d (48000);
        d.SetSeed (184, 0.3f);
        d.SetDelay (2000);
        d.SetModAmount (40.0f, true);
        d.SetModRate (0.7f);
        d.SetFeedback (0.7f);
        d.SetStages (stages);
        std::vector<float> x (4096);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = (float) std::sin ((double) i * 0.37) * ((i / 256) % 2 == 0 ? 1.0f : 0.0f);
        for (size_t start = 0; start < x.size(); start += 1024)
            d.Process (x.data() + start, x.data() + start, 1024);
        return x;
    };
    EXPECT_EQ (run (0), run (1));
    EXPECT_EQ (run (5), run (5));
    EXPECT_NE (run (5), run (4));
}
