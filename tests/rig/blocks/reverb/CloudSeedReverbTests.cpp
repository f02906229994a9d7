#include "rig/blocks/reverb/CloudSeedReverb.h"
#include "tests/rig/blocks/TailTypes.h"
#include "tests/rig/blocks/reverb/CloudSeedReverbProbe.h"
#include "tests/rig/blocks/reverb/ReverbCoreProbe.h"

#include <gtest/gtest.h>

#include <cmath>

using tailtest::configure;
using tailtest::makeBlock;
using tailtest::steadyInput;
using tailtest::set;
namespace P = Cloudseed::Parameter;
using Cloudseed::ChannelLR;

namespace
{
rig::CloudSeedReverbProbe cloudReverb (const rig::FxBlock& block)
{
    return { dynamic_cast<const rig::CloudSeedReverb&> (block) };
}

double channelParameter (const rig::FxBlock& block, int index)
{
    return rig::ReverbCoreProbe { cloudReverb (block).core() }.channel (ChannelLR::Left)->GetParameter (index);
}

std::pair<float, float> stereoNoise (int i)
{
    return { steadyInput (i), steadyInput (i + 101) };
}
} // namespace

TEST (CloudSeedReverb, DecayKnobScalesByVariant)
{
    struct Case
    {
        const char* id;
        double lineDecay;
    };
    for (const auto& c : { Case { "rev_cloud", 20.7 }, Case { "rev_shimmer", 18.0 }, Case { "rev_glitz", 9.9 } })
    {
        SCOPED_TRACE (c.id);
        auto block = makeBlock (c.id);
        set (*block, "decay", 30);
        configure (*block);
        EXPECT_NEAR (channelParameter (*block, P::LineDecaySeconds), c.lineDecay, 1e-5);
    }
}

TEST (CloudSeedReverb, ToneAndHighCutSetTheChannelsHighCut)
{
    struct Case
    {
        const char* id;
        const char* control;
        float value;
        bool on;
        double hz;
    };
    const Case cases[] = {
        { "rev_cloud", "tone", 0, true, 1500.0 },      { "rev_cloud", "tone", 50, true, 5408.3 },
        { "rev_cloud", "tone", 99, true, 19006.2 },    { "rev_cloud", "tone", 100, false, 0 },
        { "rev_shimmer", "tone", 0, true, 1500.0 },    { "rev_glitz", "highcut", 9000, true, 9000.0 },
        { "rev_glitz", "highcut", 19500, false, 0 },   { "rev_glitz", "highcut", 20000, false, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.id << " " << c.control << " " << c.value);
        auto block = makeBlock (c.id);
        set (*block, c.control, c.value);
        configure (*block);
        EXPECT_EQ (channelParameter (*block, P::HighCutOn), c.on ? 1.0 : 0.0);
        if (c.on)
        {
            EXPECT_NEAR (channelParameter (*block, P::HighCutHz), c.hz, 0.1);
        }
    }
}

TEST (CloudSeedReverb, VariantsMapTheirOwnControls)
{
    auto glitz = makeBlock ("rev_glitz");
    set (*glitz, "lowcut", 250);
    set (*glitz, "lowend", 100);
    configure (*glitz);
    EXPECT_NEAR (channelParameter (*glitz, P::LowCutHz), 250.0, 1e-6);
    EXPECT_EQ (channelParameter (*glitz, P::LowShelfOn), 0.0); // +10 dB lifts the -2 dB shelf to flat

    auto cloud = makeBlock ("rev_cloud");
    set (*cloud, "diffusion", 50);
    set (*cloud, "lowend", 0);
    configure (*cloud);
    EXPECT_NEAR (channelParameter (*cloud, P::LateFeedback), 0.625, 1e-6);
    EXPECT_NEAR (channelParameter (*cloud, P::EarlyFeedback), 0.65, 1e-6);
    EXPECT_NEAR (channelParameter (*cloud, P::LowShelfDb), -14.0, 1e-6);
    EXPECT_NEAR (channelParameter (*cloud, P::LowCutHz), 40.0, 1e-6);

    // The shimmer keeps its voicing's own diffusion.
    auto shimmer = makeBlock ("rev_shimmer");
    configure (*shimmer);
    EXPECT_NEAR (channelParameter (*shimmer, P::LateFeedback), 0.82, 1e-6);
}

TEST (CloudSeedReverb, ShimmerIntervalsAndModes)
{
    // Defaults: "+1 oitava", second interval off, amount 50 %, "Regen".
    auto block = makeBlock ("rev_shimmer");
    configure (*block);
    const rig::ReverbCoreProbe core { cloudReverb (*block).core() };
    EXPECT_EQ (core.settings().shift1, 12.0f);
    EXPECT_FALSE (core.settings().shift2On);
    EXPECT_FLOAT_EQ (core.regenerationTarget(), 0.36f);
    EXPECT_EQ (core.pitchedInputGain(), 0.0f);

    struct Case
    {
        float shift1, shift2;
        bool secondOn;
        float semis1, semis2;
    };
    const Case cases[] = {
        { 0, 0, false, -12, 0 }, { 3, 1, true, 4, -12 },  { 5, 9, true, 7, 24 },
        { 8, 6, true, 24, 7 },   { 8.4f, 9.6f, true, 24, 24 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "shift1 " << c.shift1 << " shift2 " << c.shift2);
        set (*block, "shift1", c.shift1);
        set (*block, "shift2", c.shift2);
        const auto s = cloudReverb (*block).settingsFromControls();
        EXPECT_EQ (s.shift1, c.semis1);
        EXPECT_EQ (s.shift2On, c.secondOn);
        EXPECT_EQ (s.shift2, c.semis2);
        // The core plays them at 2^(semitones / 12), as its own test hears.
        configure (*block);
        EXPECT_EQ (core.settings().shift1, c.semis1);
        EXPECT_EQ (core.settings().shift2, c.semis2);
    }

    set (*block, "mode", 0);
    set (*block, "amount", 100);
    configure (*block);
    EXPECT_EQ (core.regenerationTarget(), 0.0f);
    EXPECT_FLOAT_EQ (core.pitchedInputGain(), 0.8f);
}

// The knob's law through the core's: wet rises to full over 0..75 % with the dry at full, then the dry falls. Heard:
// the output is the input at the dry gain plus the wet gain times what 100 % gives.
TEST (CloudSeedReverb, MixKnobKeepsDryFullToThreeQuartersThenFadesIt)
{
    struct Case
    {
        float mix, dry, wet;
    };
    constexpr int length = 12000;
    for (const auto* id : { "rev_cloud", "rev_shimmer" })
    {
        auto full = makeBlock (id);
        set (*full, "mix", 100);
        const auto wet = tailtest::run (*full, length, stereoNoise);
        for (const auto& c : { Case { 0, 1, 0 }, Case { 30, 1, 0.4f }, Case { 75, 1, 1 }, Case { 87.5f, 0.5f, 1 } })
        {
            SCOPED_TRACE (testing::Message() << id << " mix " << c.mix);
            auto block = makeBlock (id);
            set (*block, "mix", c.mix);
            const auto out = tailtest::run (*block, length, stereoNoise);
            for (int n = 2400; n < length; n += 13)
            {
                const auto [l, r] = stereoNoise (n);
                ASSERT_NEAR (out.getSample (0, n), c.dry * l + c.wet * wet.getSample (0, n), 1e-5f) << n;
                ASSERT_NEAR (out.getSample (1, n), c.dry * r + c.wet * wet.getSample (1, n), 1e-5f) << n;
            }
        }
    }
}

// In mono both channels carry one signal: the mono input at the dry level plus the average of the two wet
// sides, as the stereo block gives for that input on both sides.
TEST (CloudSeedReverb, MonoGivesBothChannelsOneSignal)
{
    constexpr int length = 9000;
    for (const char* id : { "rev_cloud", "rev_shimmer", "rev_glitz" })
    {
        SCOPED_TRACE (id);
        auto mono = makeBlock (id);
        set (*mono, "canais", 0);
        set (*mono, "mix", 60);
        auto stereo = makeBlock (id);
        set (*stereo, "mix", 60);

        const auto monoOut = tailtest::run (*mono, length, stereoNoise);
        const auto stereoOut = tailtest::run (*stereo, length, [] (int i) {
            const auto [l, r] = stereoNoise (i);
            return std::pair<float, float> { 0.5f * (l + r), 0.5f * (l + r) };
        });
        for (int n = 0; n < length; ++n)
        {
            ASSERT_EQ (monoOut.getSample (0, n), monoOut.getSample (1, n)) << n;
            ASSERT_NEAR (monoOut.getSample (0, n), 0.5f * (stereoOut.getSample (0, n) + stereoOut.getSample (1, n)), 1e-5f)
                << n;
        }
    }
}

// The interfaces' highest rates: the sparkle's early stages and the long rings must fit, whatever the
// buffer size.
TEST (CloudSeedReverb, EveryVariantRunsAtTheHighestRates)
{
    for (const double sampleRate : { 352800.0, 384000.0 })
        for (const char* id : { "rev_cloud", "rev_shimmer", "rev_glitz" })
        {
            SCOPED_TRACE (testing::Message() << id << " at " << sampleRate);
            auto block = makeBlock (id, sampleRate, 512);
            set (*block, "mix", 100);
            set (*block, "predelay", 1500);
            set (*block, "mod", 100);
            if (block->type().paramIndex ("mode") >= 0)
                set (*block, "mode", 2);
            const int length = (int) sampleRate;
            const auto out = tailtest::run (*block, length, stereoNoise, 512, { sampleRate, 120.0 });
            double energy = 0.0;
            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < length; ++n)
                {
                    const float y = out.getSample (ch, n);
                    ASSERT_TRUE (std::isfinite (y)) << n;
                    energy += (double) y * y;
                }
            EXPECT_GT (energy, 1.0);
        }
}

namespace
{
// A plucked string every 0.7 s, cycling through six notes.
float pluck (int i)
{
    constexpr double rate = 48000.0;
    constexpr int period = 33600;
    const double notes[] = { 82.4, 110.0, 146.8, 196.0, 246.9, 329.6 };
    const double f = notes[(i / period) % 6];
    const double t = (i % period) / rate;
    double x = 0.0;
    for (int harmonic = 1; harmonic <= 6; ++harmonic)
        x += std::sin (2.0 * M_PI * f * harmonic * t) / harmonic;
    return (float) (0.3 * x * std::exp (-t * 3.0));
}

class ShimmerIntervals : public testing::TestWithParam<int>
{
};
} // namespace

// Full regeneration and the longest decay on a plucked part: every interval stays finite, and the level at
// 30 s is no more than 6 dB above that at 10 s.
TEST_P (ShimmerIntervals, FullRegenerationStaysBounded)
{
    constexpr int rate = 48000;
    constexpr int blockSize = 256;
    auto block = makeBlock ("rev_shimmer", rate, blockSize);
    set (*block, "shift1", (float) GetParam());
    set (*block, "amount", 100);
    set (*block, "decay", 30);
    set (*block, "mix", 100);

    juce::AudioBuffer<float> buffer (2, blockSize);
    double energyAt10 = 0.0, energyAt30 = 0.0;
    bool finite = true;
    for (int start = 0; start < 30 * rate; start += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            buffer.setSample (0, i, pluck (start + i));
            buffer.setSample (1, i, pluck (start + i + 7));
        }
        block->process (buffer, blockSize, {});
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const float y = buffer.getSample (ch, i);
                finite = finite && std::isfinite (y);
                const int n = start + i;
                if (n >= 9 * rate && n < 10 * rate)
                    energyAt10 += (double) y * y;
                if (n >= 29 * rate)
                    energyAt30 += (double) y * y;
            }
    }
    EXPECT_TRUE (finite);
    EXPECT_GT (energyAt10, 0.0);
    EXPECT_LE (10.0 * std::log10 (energyAt30 / energyAt10), 6.0);
}

INSTANTIATE_TEST_SUITE_P (EveryFirstInterval, ShimmerIntervals, testing::Range (0, 9));
