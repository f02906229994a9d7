#include "rig/blocks/reverb/CloudSeedReverb.h"
#include "tests/rig/blocks/TailTypes.h"
#include "tests/rig/blocks/TestRate.h"
#include "tests/rig/blocks/pitch/PitchMeasure.h"
#include "tests/rig/blocks/reverb/ReverbMeasure.h"

#include <gtest/gtest.h>

#include <cmath>

using tailtest::configure;
using tailtest::makeBlock;
using tailtest::steadyInput;
using tailtest::set;

namespace
{
using blocktest::rate;
constexpr int leadIn = 2400; // the mix's ramp

using Settings = std::initializer_list<std::pair<const char*, float>>;

// A block of type `id`, wet only and still: no modulation, no pre-delay, no pitched or blooming feedback where the
// variant has them; then `settings`.
std::unique_ptr<rig::FxBlock> stillBlock (const char* id, Settings settings)
{
    auto block = makeBlock (id);
    for (const auto& [param, value] : Settings { { "mix", 100 }, { "mod", 0 }, { "predelay", 0 }, { "amount", 0 }, { "feedback", 0 } })
        if (block->type().paramIndex (param) >= 0)
            set (*block, param, value);
    for (const auto& [param, value] : settings)
        set (*block, param, value);
    return block;
}

// The left side of a still block's response to an impulse sent once the mix's ramp has run.
std::vector<float> impulseResponse (const char* id, Settings settings, int length)
{
    auto block = stillBlock (id, settings);
    return reverbtest::channelOf (tailtest::run (*block, leadIn + length, tailtest::impulse (1.0f, 1.0f, leadIn)), 0, leadIn);
}

// The same from the core alone: a still, wet-only core of `voicing` at `size` and `diffusion`, with the decay given in
// seconds and its filters open.
std::vector<float> coreImpulseResponse (int voicing, float size, float diffusion, float decaySeconds, int length)
{
    rig::ReverbCore core;
    core.prepare (rate, 256);
    rig::ReverbSettings s;
    s.voicing = voicing;
    s.size = size;
    s.diffusion = diffusion;
    s.decay = decaySeconds;
    s.mix = 1.0f;
    core.setSettings (s);
    std::vector<float> left ((size_t) (leadIn + length)), right (left.size());
    left[leadIn] = right[leadIn] = 1.0f;
    for (int start = 0; start < (int) left.size(); start += 256)
        core.process (left.data() + start, right.data() + start, std::min (256, (int) left.size() - start));
    return { left.begin() + leadIn, left.end() };
}

std::pair<float, float> stereoNoise (int i)
{
    return { steadyInput (i), steadyInput (i + 101) };
}
} // namespace

// Each variant's decay knob scales its own way into the core's decay: with its filters open (and the ambient's
// diffusion full), the block's tail dies away in the middle band as fast as that of the core voiced alike and given
// the scaled decay.
TEST (CloudSeedReverb, DecayKnobScalesByVariant)
{
    struct Case
    {
        const char* id;
        Settings open;
        int voicing;
        float size, diffusion, scale;
    };
    const Case cases[] = {
        { "rev_cloud", { { "decay", 3 }, { "tone", 100 }, { "diffusion", 100 } }, 3, 0.75f, 1.0f, 0.69f },
        { "rev_shimmer", { { "decay", 3 }, { "tone", 100 } }, 4, 0.6f, -1.0f, 0.6f },
        { "rev_glitz", { { "decay", 3 }, { "highcut", 20000 }, { "lowcut", 20 }, { "bloom", 0 } }, 6, 0.7f, -1.0f, 0.33f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const int length = (int) (rate * (4.5 * c.scale + 1.0));
        const double heard = reverbtest::reverberationSeconds (impulseResponse (c.id, c.open, length), 1000.0, rate);
        const double core = reverbtest::reverberationSeconds (coreImpulseResponse (c.voicing, c.size, c.diffusion, c.scale * 3.0f, length), 1000.0, rate);
        EXPECT_NEAR (heard, core, 0.05 * core);
    }
}

// The tone (the sparkle's high cut) low-passes what enters the reverb, its corner at 1500 Hz x 13^(tone / 100): the
// response falls 3 dB there against the cut switched off (from 19500 Hz up). The sparkle's low cut high-passes it,
// against the lowest low cut.
TEST (CloudSeedReverb, ToneAndCutsSetTheCornersOfTheInput)
{
    struct Case
    {
        const char* id;
        const char* control;
        float value, reference, cornerHz;
    };
    const Case cases[] = {
        { "rev_cloud", "tone", 0, 100, 1500.0f },          { "rev_cloud", "tone", 50, 100, 5408.3f },
        { "rev_cloud", "tone", 99, 100, 19006.2f },        { "rev_shimmer", "tone", 0, 100, 1500.0f },
        { "rev_glitz", "highcut", 9000, 20000, 9000.0f },  { "rev_glitz", "lowcut", 250, 20, 250.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.id << " " << c.control << " " << c.value);
        const auto cut = impulseResponse (c.id, { { c.control, c.value } }, (int) rate);
        const auto open = impulseResponse (c.id, { { c.control, c.reference } }, (int) rate);
        EXPECT_NEAR (reverbtest::powerAroundDb (cut, c.cornerHz, rate) - reverbtest::powerAroundDb (open, c.cornerHz, rate), -3.0, 0.25);
    }

    // The sparkle's high cut is off from 19500 Hz up.
    const auto off = impulseResponse ("rev_glitz", { { "highcut", 20000 } }, 9600);
    EXPECT_EQ (impulseResponse ("rev_glitz", { { "highcut", 19500 } }, 9600), off);
    EXPECT_NE (impulseResponse ("rev_glitz", { { "highcut", 19400 } }, 9600), off);
}

// The low end knob gives (knob - 50) / 5 dB over the voicing's low shelf, which it lifts no further than flat: the
// ambient's -4 dB shelf is flat from 70 on, the shimmer's -3 dB from 65, the sparkle's -2 dB from 60. The ambient's
// diffusion knob reaches the core as a share of 100.
TEST (CloudSeedReverb, VariantsMapTheirOwnControls)
{
    struct Case
    {
        const char* id;
        const char* control;
        float value, sameAs, differsFrom;
    };
    const Case cases[] = {
        { "rev_cloud", "lowend", 70, 100, 69 },    { "rev_shimmer", "lowend", 65, 100, 64 },
        { "rev_glitz", "lowend", 60, 100, 59 },    { "rev_cloud", "diffusion", 50, 50, 100 },
        { "rev_cloud", "diffusion", 50, 50, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.id << " " << c.control << " " << c.value);
        const auto heard = impulseResponse (c.id, { { c.control, c.value } }, 24000);
        EXPECT_EQ (heard, impulseResponse (c.id, { { c.control, c.sameAs } }, 24000));
        EXPECT_NE (heard, impulseResponse (c.id, { { c.control, c.differsFrom } }, 24000));
    }
}

// A steady 600 Hz tone through the wet shimmer, heard once the tail has built up. "Input" pitches the input once, to
// each interval chosen (the second choice's first entry is off); "Regen" (the default, with "+1 oitava" and the
// second interval off) and "Ambos" pitch the tail again and again, so the octave's octave sounds too.
TEST (CloudSeedReverb, ShimmerIntervalsAndModes)
{
    struct Case
    {
        float shift1, shift2, mode; // -1: the default
        std::vector<float> heardSemis, unheardSemis;
    };
    const Case cases[] = {
        { -1, -1, -1, { 12, 24 }, {} },  { -1, -1, 0, { 12 }, { 24 } },    { -1, -1, 2, { 12, 24 }, {} },
        { 0, 0, 0, { -12 }, { 12 } },    { 3, 1, 0, { 4, -12 }, { 12 } },  { 5, 9, 0, { 7, 24 }, { 12 } },
        { 8, 6, 0, { 24, 7 }, { 12 } },  { 8, 0, 0, { 24 }, { -12 } },     { 8.4f, 9.6f, 0, { 24 }, { 19 } },
    };
    constexpr int length = 96000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "shift1 " << c.shift1 << " shift2 " << c.shift2 << " mode " << c.mode);
        auto block = makeBlock ("rev_shimmer");
        set (*block, "mix", 100);
        set (*block, "amount", 100);
        for (const auto& [param, value] : Settings { { "shift1", c.shift1 }, { "shift2", c.shift2 }, { "mode", c.mode } })
            if (value >= 0)
                set (*block, param, value);
        const auto out = tailtest::run (*block, length, [] (int i) {
            const auto x = 0.3f * (float) std::sin (2.0 * M_PI * 600.0 * i / rate);
            return std::pair<float, float> { x, x };
        });
        const auto held = reverbtest::channelOf (out, 0, length / 2);
        // How far the component `semis` above 600 Hz stands above its neighbourhood 10 % either side.
        const auto standsOutDb = [&held] (float semis) {
            const double hz = 600.0 * std::pow (2.0, semis / 12.0);
            const auto db = [&held] (double f) { return 20.0 * std::log10 (pitchtest::componentAt (held, f, rate) + 1e-9); };
            return db (hz) - std::max (db (0.9 * hz), db (1.1 * hz));
        };
        for (const float semis : c.heardSemis)
            EXPECT_GT (standsOutDb (semis), 20.0) << semis;
        for (const float semis : c.unheardSemis)
            EXPECT_LT (standsOutDb (semis), 10.0) << semis;
    }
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
