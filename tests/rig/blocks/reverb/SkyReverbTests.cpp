#include "rig/blocks/reverb/SkyReverb.h"
#include "tests/rig/blocks/TailTypes.h"
#include "tests/rig/blocks/reverb/SkyFdnProbe.h"
#include "tests/rig/blocks/reverb/SkyReverbProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using tailtest::configure;
using tailtest::makeBlock;
using tailtest::steadyInput;
using tailtest::set;

namespace
{
rig::SkyReverbProbe skyReverb (const rig::FxBlock& block)
{
    return { dynamic_cast<const rig::SkyReverb&> (block) };
}

// What the block last configured its core with.
const rig::SkyFdnSettings& coreSettings (const rig::FxBlock& block)
{
    return rig::SkyFdnProbe { skyReverb (block).core() }.settings();
}
} // namespace

TEST (SkyReverb, MixLawKeepsDryFullUpToThreeQuartersThenFadesIt)
{
    constexpr int length = 12000;
    const auto input = [] (int i) { return std::pair<float, float> { steadyInput (i), steadyInput (i + 77) }; };

    auto wetOnly = makeBlock ("rev_hall");
    set (*wetOnly, "mix", 100);
    const auto wet = tailtest::run (*wetOnly, length, input);

    struct Case
    {
        const char* name;
        float mix, dry, wet;
    };
    const Case cases[] = {
        { "mix 0: dry only", 0, 1, 0 },
        { "mix 30", 30, 1, 0.4f },
        { "mix 75: dry and wet both at 1", 75, 1, 1 },
        { "mix 87.5: dry halved", 87.5f, 0.5f, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto block = makeBlock ("rev_hall");
        set (*block, "mix", c.mix);
        const auto out = tailtest::run (*block, length, input);
        // After the 40 ms ramp from the new block's 0, the output is dry x input + wet x the 100 % output.
        for (int n = 2000; n < length; n += 37)
            for (int ch = 0; ch < 2; ++ch)
            {
                const float x = ch == 0 ? steadyInput (n) : steadyInput (n + 77);
                ASSERT_NEAR (out.getSample (ch, n), c.dry * x + c.wet * wet.getSample (ch, n), 2e-5f) << n;
            }
    }
}

TEST (SkyReverb, NewBlockRampsItsMixFromZero)
{
    auto block = makeBlock ("rev_room");
    set (*block, "mix", 100);
    set (*block, "predelay", 1000);
    const auto out = tailtest::run (*block, 4000, [] (int) { return std::pair<float, float> { 1.0f, 1.0f }; });
    // While the pre-delay holds the wet back, the dry part shows the 40 ms ramp: full until the mix
    // passes 75 % (30 ms), half at 87.5 % (35 ms), gone at 100 %.
    EXPECT_NEAR (out.getSample (0, 0), 1.0f, 1e-3f);
    EXPECT_NEAR (out.getSample (0, 1400), 1.0f, 1e-3f);
    EXPECT_NEAR (out.getSample (0, 1680), 0.5f, 3e-3f);
    EXPECT_NEAR (out.getSample (0, 1920), 0.0f, 1e-6f);
    EXPECT_NEAR (out.getSample (1, 3000), 0.0f, 1e-6f);
}

namespace
{
// Samples from an impulse to the first sound of the wet output, mod still and no pre-delay.
int firstArrival (const char* id, float size)
{
    auto block = makeBlock (id);
    set (*block, "mix", 100);
    set (*block, "mod", 0);
    set (*block, "predelay", 0);
    set (*block, "size", size);
    constexpr int impulse = 4000; // after the mix's ramp, when no dry is left
    const auto out = tailtest::run (*block, 12000, [] (int i) {
        return std::pair<float, float> { i == impulse ? 1.0f : 0.0f, 0.0f };
    });
    for (int n = impulse; n < out.getNumSamples(); ++n)
        if (out.getSample (0, n) != 0.0f)
            return n - impulse;
    return -1;
}
} // namespace

// The size choice scales the whole room: the first sound after an impulse, the first early reflection (a 7.1 ms
// tap spread by the variant) or on the plate, which has none, the shortest line (29.7 ms), comes at the scale's
// share of that time, to within the taps' interpolation.
TEST (SkyReverb, SizeChoicesScaleTheRoomAndTheWetLevel)
{
    struct Case
    {
        const char* id;
        float size;
        double firstMs, scale;
        double wetDb;
    };
    const Case cases[] = {
        { "rev_room", 0, 7.1 * 1.1, 0.32, -3.5 },       { "rev_room", 1, 7.1 * 1.1, 0.52, -2.0 },
        { "rev_hall", 0, 7.1 * 0.9, 1.35, -0.7 },       { "rev_hall", 1, 7.1 * 0.9, 2.2, 0.8 },
        { "rev_plate", 0, 29.7, 0.42, -2.8 },           { "rev_plate", 1, 29.7, 0.68, -2.8 },
        { "rev_chamber", 50, 7.1 * 1.6 * 0.55, 0.65, -2.2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " size " + juce::String (c.size));
        EXPECT_NEAR (firstArrival (c.id, c.size), c.firstMs * 0.001 * c.scale * 48000.0, 2.0);
        auto block = makeBlock (c.id);
        set (*block, "size", c.size);
        configure (*block);
        EXPECT_NEAR (20.0 * std::log10 (skyReverb (*block).wetLevel()), c.wetDb, 1e-4);
    }
}

TEST (SkyReverb, VariantsDriveTheCoreTheirOwnWay)
{
    auto plate = makeBlock ("rev_plate");
    for (float tone : { 0.0f, 100.0f })
    {
        set (*plate, "tone", tone);
        configure (*plate);
        EXPECT_EQ (coreSettings (*plate).erLevel, 0.0f);
        EXPECT_FLOAT_EQ (coreSettings (*plate).diffusion, 0.75f);
    }

    // Chamber "Azulejo": the high band lasts as long as the middle one with the tone fully up.
    auto chamber = makeBlock ("rev_chamber");
    set (*chamber, "color", 3);
    set (*chamber, "tone", 100);
    configure (*chamber);
    EXPECT_FLOAT_EQ (coreSettings (*chamber).decayHigh, coreSettings (*chamber).decayMid);
    EXPECT_FLOAT_EQ (coreSettings (*chamber).erLevel, 0.62f);

    // Hall: "mid" stretches the middle band from 0.6 to 1.4 times the decay.
    auto hall = makeBlock ("rev_hall");
    set (*hall, "mid", 100);
    configure (*hall);
    EXPECT_NEAR (coreSettings (*hall).decayMid, 1.15 * 3.0 * 1.4, 1e-5);
}

// A scene change between two settings whose weighted sum is the same must still reach the core (tone 6.25 % with
// mod 0 against tone 0 with mod 62.5 %): after it, a click sounds as on a reverb set that way from the start.
TEST (SkyReverb, EverySettingChangeReconfiguresTheCore)
{
    const auto clickAfter = [] (float firstTone, float firstMod) {
        auto block = makeBlock ("rev_room");
        set (*block, "mix", 100);
        set (*block, "tone", firstTone);
        set (*block, "mod", firstMod);
        tailtest::run (*block, 512, tailtest::impulse (0.0f, 0.0f));
        set (*block, "tone", 0);
        set (*block, "mod", 62.5f);
        return tailtest::run (*block, 6000, tailtest::impulse());
    };
    const auto changed = clickAfter (6.25f, 0);
    const auto fresh = clickAfter (0, 62.5f);
    for (int n = 0; n < 6000; ++n)
        ASSERT_EQ (changed.getSample (0, n), fresh.getSample (0, n)) << n;

    // The first setting sounds otherwise.
    auto first = makeBlock ("rev_room");
    set (*first, "mix", 100);
    set (*first, "tone", 6.25f);
    set (*first, "mod", 0);
    tailtest::run (*first, 512, tailtest::impulse (0.0f, 0.0f));
    const auto unchanged = tailtest::run (*first, 6000, tailtest::impulse());
    float apart = 0.0f;
    for (int n = 0; n < 6000; ++n)
        apart = std::max (apart, std::abs (unchanged.getSample (0, n) - fresh.getSample (0, n)));
    EXPECT_GT (apart, 1e-3f);
}

TEST (SkyReverb, MonoSumsTheCoreAtHalfTheWetLevel)
{
    const auto input = [] (int i) { return std::pair<float, float> { steadyInput (i), steadyInput (i) }; };
    auto stereo = makeBlock ("rev_chamber");
    set (*stereo, "mix", 100);
    auto mono = makeBlock ("rev_chamber");
    set (*mono, "mix", 100);
    set (*mono, "canais", 0);
    const auto s = tailtest::run (*stereo, 6000, input);
    const auto m = tailtest::run (*mono, 6000, input);
    for (int n = 0; n < 6000; n += 13)
    {
        ASSERT_NEAR (m.getSample (0, n), 0.5f * (s.getSample (0, n) + s.getSample (1, n)), 2e-5f) << n;
        ASSERT_EQ (m.getSample (1, n), m.getSample (0, n));
    }
}

TEST (SkyReverb, ZeroPreDelayPassesStraightIntoTheCore)
{
    auto block = makeBlock ("rev_plate");
    set (*block, "predelay", 0);
    set (*block, "mix", 100);
    set (*block, "mod", 0);
    const auto direct = tailtest::run (*block, 4000, tailtest::impulse());
    auto delayed = makeBlock ("rev_plate");
    set (*delayed, "predelay", 10);
    set (*delayed, "mix", 100);
    set (*delayed, "mod", 0);
    const auto late = tailtest::run (*delayed, 4000, tailtest::impulse());
    // 10 ms of pre-delay shift the whole wet response by 480 samples.
    for (int n = 2000; n < 3500; n += 11)
        ASSERT_NEAR (late.getSample (0, n + 480), direct.getSample (0, n), 1e-5f) << n;
}

TEST (SkyReverb, TailDecaysAtTheSetReverberationTime)
{
    struct Case
    {
        const char* id;
        float decay;
        double expectedT60; // the middle and low bands': 1.15 x decay
    };
    const Case cases[] = { { "rev_plate", 2.5f, 2.875 }, { "rev_hall", 1.5f, 1.725 }, { "rev_room", 1.0f, 1.15 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto block = makeBlock (c.id);
        set (*block, "decay", c.decay);
        set (*block, "mix", 100);
        set (*block, "predelay", 0);
        const auto out = tailtest::run (*block, 48000 * 3, tailtest::impulse());
        const auto energyDb = [&out] (double from, double to) {
            double sum = 0.0;
            for (int n = (int) (from * 48000); n < (int) (to * 48000); ++n)
                sum += (double) out.getSample (0, n) * out.getSample (0, n) + (double) out.getSample (1, n) * out.getSample (1, n);
            return 10.0 * std::log10 (sum);
        };
        // Late in the tail, once the shorter high band has gone, the level falls 60 dB per reverberation time.
        const double slopeDbPerSecond = (energyDb (2.0, 2.5) - energyDb (1.0, 1.5)) / 1.0;
        EXPECT_NEAR (slopeDbPerSecond, -60.0 / c.expectedT60, 0.15 * 60.0 / c.expectedT60);
    }
}
