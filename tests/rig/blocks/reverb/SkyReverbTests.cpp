#include "rig/blocks/reverb/SkyReverb.h"
#include "tests/rig/blocks/TailTypes.h"
#include "tests/rig/blocks/reverb/ReverbMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

using tailtest::makeBlock;
using tailtest::steadyInput;
using tailtest::set;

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
using Settings = std::initializer_list<std::pair<const char*, float>>;

// The left side of the wet response to an impulse on the left, mod still and no pre-delay, from the impulse on.
std::vector<float> leftResponse (const char* id, Settings settings, int length = 8000)
{
    auto block = makeBlock (id);
    set (*block, "mix", 100);
    set (*block, "mod", 0);
    set (*block, "predelay", 0);
    for (const auto& [param, value] : settings)
        set (*block, param, value);
    constexpr int impulse = 4000; // after the mix's ramp, when no dry is left
    return reverbtest::channelOf (tailtest::run (*block, impulse + length, tailtest::impulse (1.0f, 0.0f, impulse)), 0, impulse);
}

// Samples from the impulse to the first sound.
int firstArrival (const std::vector<float>& response)
{
    return (int) (std::find_if (response.begin(), response.end(), [] (float y) { return y != 0.0f; }) - response.begin());
}

int firstArrival (const char* id, float size)
{
    return firstArrival (leftResponse (id, { { "size", size } }));
}
} // namespace

// The size choice scales the whole room: the first sound after an impulse, the first early reflection (a 7.1 ms
// tap spread by the variant) or on the plate, which has none at any tone, the shortest line (29.7 ms), comes at the
// scale's share of that time, to within the taps' interpolation.
TEST (SkyReverb, SizeChoicesScaleTheRoom)
{
    struct Case
    {
        const char* id;
        float size;
        double firstMs, scale;
    };
    const Case cases[] = {
        { "rev_room", 0, 7.1 * 1.1, 0.32 },  { "rev_room", 1, 7.1 * 1.1, 0.52 },  { "rev_hall", 0, 7.1 * 0.9, 1.35 },
        { "rev_hall", 1, 7.1 * 0.9, 2.2 },   { "rev_plate", 0, 29.7, 0.42 },      { "rev_plate", 1, 29.7, 0.68 },
        { "rev_chamber", 50, 7.1 * 1.6 * 0.55, 0.65 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " size " + juce::String (c.size));
        EXPECT_NEAR (firstArrival (c.id, c.size), c.firstMs * 0.001 * c.scale * 48000.0, 2.0);
    }
    for (const float tone : { 0.0f, 100.0f })
        EXPECT_EQ (firstArrival (leftResponse ("rev_plate", { { "size", 1 }, { "tone", tone } })), firstArrival ("rev_plate", 1));
}

// The first early reflection is the first tap (gain 0.85) at the variant's early level under its wet gain: its
// samples (however the tap's interpolation spreads it) add up to that product, times what the input's high-pass
// and the network's input leave, the same for all.
TEST (SkyReverb, FirstReflectionCarriesTheEarlyAndWetLevels)
{
    struct Case
    {
        const char* id;
        Settings settings;
        double earlyLevel, wetDb;
    };
    const Case cases[] = {
        { "rev_room", { { "size", 0 } }, 0.55, -3.5 },       { "rev_room", { { "size", 1 } }, 0.55, -2.0 },
        { "rev_hall", { { "size", 0 } }, 0.32, -0.7 },       { "rev_hall", { { "size", 1 } }, 0.32, 0.8 },
        { "rev_chamber", { { "color", 0 } }, 0.5, -2.2 },    { "rev_chamber", { { "color", 1 } }, 0.42, -2.2 },
        { "rev_chamber", { { "color", 2 } }, 0.38, -2.2 },   { "rev_chamber", { { "color", 3 } }, 0.62, -2.2 },
        { "rev_chamber", { { "color", 4 } }, 0.7, -2.2 },
    };
    double common = 0.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.id << " " << c.settings.begin()->first << " " << c.settings.begin()->second);
        const auto response = leftResponse (c.id, c.settings);
        const auto first = response.begin() + firstArrival (response);
        const double heardDb = 20.0 * std::log10 (std::accumulate (first, first + 6, 0.0));
        const double left = heardDb - 20.0 * std::log10 (0.85 * c.earlyLevel) - c.wetDb;
        if (&c == cases)
            common = left;
        EXPECT_NEAR (left, common, 0.1);
    }
}

// The chamber's colours set how long its high band (above the upper crossover, at 9 kHz with the tone full up) and
// its low band last against the middle one: "Azulejo" 1.0 and 0.9 times, "Estudio A" 0.9 and 1.0, "Eco" 0.75 and
// 1.0, "Estudio B" 0.6 and 1.15, "Pedra" 0.45 and 1.3. Heard: the colours rank by those figures in the reverberation
// times of the two bands against the middle's.
TEST (SkyReverb, ChamberColoursRankByTheirBandDecays)
{
    constexpr double high[] = { 0.9, 0.6, 0.45, 1.0, 0.75 }, low[] = { 1.0, 1.15, 1.3, 0.9, 1.0 };
    double heardHigh[5], heardLow[5];
    for (int colour = 0; colour < 5; ++colour)
    {
        const auto response = leftResponse ("rev_chamber", { { "color", (float) colour }, { "tone", 100 }, { "decay", 1.5f } }, 3 * 48000);
        const double middle = reverbtest::reverberationSeconds (response, 1000.0, 48000.0);
        heardHigh[colour] = reverbtest::reverberationSeconds (response, 14000.0, 48000.0) / middle;
        heardLow[colour] = reverbtest::reverberationSeconds (response, 150.0, 48000.0) / middle;
    }
    for (int a = 0; a < 5; ++a)
        for (int b = 0; b < 5; ++b)
        {
            SCOPED_TRACE (testing::Message() << "colours " << a << " and " << b);
            if (high[a] > high[b])
            {
                EXPECT_GT (heardHigh[a], heardHigh[b]);
            }
            if (low[a] > low[b])
            {
                EXPECT_GT (heardLow[a], heardLow[b]);
            }
        }
}

// The hall's "mid" stretches its middle band from 0.6 to 1.4 times the reverberation time (1.15 x decay); the
// neighbouring bands' decays lengthen the shortest a little.
TEST (SkyReverb, HallMidStretchesTheMiddleBand)
{
    for (const float mid : { 0.0f, 50.0f, 100.0f })
    {
        SCOPED_TRACE (mid);
        const auto response = leftResponse ("rev_hall", { { "mid", mid }, { "decay", 1.0f }, { "tone", 100 } }, 3 * 48000);
        const double expected = 1.15 * (0.6 + 0.8 * mid / 100.0);
        EXPECT_NEAR (reverbtest::reverberationSeconds (response, 1000.0, 48000.0), expected, 0.05 * expected + 0.03);
    }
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
