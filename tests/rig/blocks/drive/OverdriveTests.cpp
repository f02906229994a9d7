#include "rig/blocks/drive/BensonPreamp.h"
#include "rig/blocks/drive/DriveShaping.h"
#include "rig/blocks/drive/Kilt.h"
#include "rig/blocks/drive/Moonshine.h"
#include "rig/blocks/drive/MorningGlory.h"
#include "rig/blocks/drive/Protein.h"
#include "rig/blocks/drive/Wanderer.h"
#include "tests/rig/blocks/drive/BensonPreampProbe.h"
#include "tests/rig/blocks/drive/DriveTesting.h"
#include "tests/rig/blocks/drive/GloryVoiceProbe.h"
#include "tests/rig/blocks/drive/KiltBaseProbe.h"
#include "tests/rig/blocks/drive/MoonVoiceProbe.h"
#include "tests/rig/blocks/drive/MoonshineProbe.h"
#include "tests/rig/blocks/drive/MorningGloryProbe.h"
#include "tests/rig/blocks/drive/ProteinProbe.h"
#include "tests/rig/blocks/drive/WandererProbe.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace drivetest;

namespace
{
std::vector<float> driveNoise (int numSamples, int seed = 3)
{
    juce::Random random (seed);
    std::vector<float> x ((size_t) numSamples);
    for (auto& v : x)
        v = 0.8f * (random.nextFloat() - 0.5f);
    return x;
}

// What the framework alone makes of `input`: oversampler and DC blocker.
std::vector<float> framework (const std::vector<float>& input)
{
    ProbeDrive probe;
    probe.prepare (48000.0, 256);
    return run (probe, input);
}

bool sameDesign (const rig::BiquadCoefficients& a, const rig::BiquadCoefficients& b)
{
    return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
}

float onePole (double hz, double rate)
{
    return rig::OnePole::coefficient (hz, rate);
}
} // namespace

// Everything before and after the clipper is the same at every gain and on both pedals, and a quiet note meets
// the clipper where it is straight, so the note comes out in proportion to the drive: read here in units of the
// plus pedal's drive at 0.
TEST (Kilt, GainLawJumpsAtAQuarterOnThePlusOnly)
{
    struct Case
    {
        const char* id;
        float gain;
        float expectedDrive;
    };
    const Case cases[] = {
        { "od_kilt10", 0, 1 },      { "od_kilt10", 2.4f, 3.4f }, { "od_kilt10", 2.5f, 6.3125f }, { "od_kilt10", 10, 48.5f },
        { "od_kiltv2", 0, 1.5f },   { "od_kiltv2", 2.4f, 45 * 0.0576f + 1.5f },
        { "od_kiltv2", 2.5f, 4.3125f }, { "od_kiltv2", 10, 46.5f },
    };
    constexpr double hz = 1000.0;
    const auto level = [&] (const char* id, float gain) {
        return amplitudeAt (run (*makeDrive (id, { { "gain", gain } }), sine (hz, 1.0e-5f, 24000)), hz, 9600);
    };
    const double unit = level ("od_kilt10", 0.0f);
    ASSERT_GT (unit, 0.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " gain " + std::to_string (c.gain));
        EXPECT_NEAR (level (c.id, c.gain) / unit, c.expectedDrive, 0.01 * c.expectedDrive);
    }
}

TEST (Kilt, LevelFollowsTheStagesSwitchedOn)
{
    struct Case
    {
        const char* name;
        float volume, g1, g2;
        float expectedLevel;
    };
    const Case cases[] = {
        { "plain", 5, 0, 0, 0.48f },
        { "G1", 5, 1, 0, 0.48f * 1.3f },
        { "G1 and G2", 5, 1, 1, 0.48f * 1.3f * 0.55f },
        { "G2 alone", 5, 0, 1, 0.48f },
        { "volume 0 mutes", 0, 1, 1, 0 },
        { "volume 10", 10, 0, 0, 4 * 0.48f },
        { "volume above 10 acts as 10", 14, 0, 0, 4 * 0.48f },
    };
    for (const auto* id : { "od_kilt10", "od_kiltv2" })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (id) + " " + c.name);
            auto block = makeDrive (id, { { "volume", c.volume }, { "g1", c.g1 }, { "g2", c.g2 } });
            touch (*block);
            EXPECT_NEAR (rig::KiltBaseProbe { as<rig::KiltBase> (*block) }.level(), c.expectedLevel, 1e-6f);
        }
}

TEST (Moonshine, GainSwitchTradesDriveForCeiling)
{
    struct Case
    {
        const char* name;
        float gainChoice;
        float expectedDrive, expectedCeiling;
    };
    const Case cases[] = { { "+", 0, 23.29f, 0.8f }, { "-", 1, 38.82f, 0.55f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto block = makeDrive ("od_moonshine", { { "drive", 4 }, { "gain", c.gainChoice } });
        touch (*block);
        const rig::MoonVoiceProbe moon { rig::MoonshineProbe { as<rig::Moonshine> (*block) }.moon() };
        EXPECT_NEAR (moon.drive(), c.expectedDrive, 0.005f);
        EXPECT_FLOAT_EQ (moon.ceiling(), c.expectedCeiling);
    }
}

// The output is blend x 1.2 LL(volume) x input plus (1 - 0.6 blend) x the driven signal; every part is linear
// after the voice, so outputs at three blends must add up so.
TEST (Moonshine, CleanBlendAddsTheInputAsTheDrivenPartStepsBack)
{
    const auto input = driveNoise (9600);
    const auto clean = framework (input);
    for (const float volume : { 5.0f, 8.0f })
    {
        SCOPED_TRACE (volume);
        const auto drivenOnly = run (*makeDrive ("od_moonshine", { { "volume", volume }, { "blend", 0 } }), input);
        for (const float blend : { 100.0f, 50.0f })
        {
            SCOPED_TRACE (blend);
            const auto out = run (*makeDrive ("od_moonshine", { { "volume", volume }, { "blend", blend } }), input);
            const float b = blend / 100.0f;
            const float cleanGain = b * 1.2f * rig::levelLaw (volume);
            double worst = 0.0;
            for (size_t i = 0; i < input.size(); ++i)
                worst = std::max (worst, (double) std::abs (out[i] - cleanGain * clean[i] - (1.0f - 0.6f * b) * drivenOnly[i]));
            EXPECT_LT (worst, 1e-5);
        }
    }
}

TEST (MorningGlory, DriveAndLevelFollowTheirLaws)
{
    struct Case
    {
        const char* name;
        float volume, drive, gain;
        float expectedDrive, expectedLevel;
    };
    const Case cases[] = {
        { "volume 5, drive 4", 5, 4, 0, 7.58f, 0.68f / std::sqrt (1.2274f) },
        { "gain switch multiplies by 2.8", 5, 4, 1, 21.224f, 0.68f / std::sqrt (1.0f + 0.03f * 21.224f) },
        { "volume 0 mutes", 0, 4, 0, 7.58f, 0 },
        { "volume above 10 acts as 10", 11, 0, 0, 1.5f, 4 * 0.68f / std::sqrt (1.045f) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto block = makeDrive ("od_glory", { { "volume", c.volume }, { "drive", c.drive }, { "gain", c.gain } });
        touch (*block);
        const rig::GloryVoiceProbe glory { rig::MorningGloryProbe { as<rig::MorningGlory> (*block) }.glory() };
        EXPECT_NEAR (glory.drive(), c.expectedDrive, 1e-4f);
        EXPECT_NEAR (glory.level(), c.expectedLevel, 1e-5f);
    }
    EXPECT_NEAR (0.68f / std::sqrt (1.2274f), 0.614f, 5e-4f);
}

TEST (MorningGlory, HighCutIsRedesignedForANewRate)
{
    auto block = makeDrive ("od_glory", { { "hicut", 1 } }, 48000.0);
    touch (*block);
    block->prepare (96000.0, 256);
    touch (*block);
    const rig::GloryVoiceProbe glory { rig::MorningGloryProbe { as<rig::MorningGlory> (*block) }.glory() };
    const auto cuts = glory.highCutCoefficients();
    EXPECT_EQ (cuts[0], onePole (6000.0, 8 * 96000.0));
    EXPECT_EQ (cuts[1], onePole (8400.0, 8 * 96000.0));

    tailtest::set (*block, "hicut", 0);
    touch (*block);
    const auto open = glory.highCutCoefficients();
    EXPECT_EQ (open[0], onePole (12000.0, 8 * 96000.0));
    EXPECT_EQ (open[1], onePole (16800.0, 8 * 96000.0));
}

TEST (Protein, HighCutsFollowTheChoiceHeldInsideTheTable)
{
    struct Case
    {
        const char* name;
        double rate;
        float choice;
        double firstHz, secondHz;
    };
    const Case cases[] = {
        { "Dark at 48 kHz", 48000, 2, 4500, 5850 },
        { "Bright at 44.1 kHz", 44100, 0, 14000, 18200 },
        { "Normal at 48 kHz", 48000, 1, 8000, 10400 },
        { "beyond the table reads as Dark", 48000, 7, 4500, 5850 },
        { "below the table reads as Bright", 48000, -3, 14000, 18200 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto block = makeDrive ("od_protein", { { "hicut", c.choice } }, c.rate);
        touch (*block);
        const rig::ProteinProbe protein { as<rig::Protein> (*block) };
        EXPECT_TRUE (sameDesign (protein.firstHighCut(), rig::cookbook::lowPass (c.rate, c.firstHz, 0.6)));
        EXPECT_TRUE (sameDesign (protein.secondHighCut(), rig::cookbook::lowPass (c.rate, c.secondHz, 0.6)));
    }
}

// With a stage off nothing of it may touch the signal: not its filters, not a switch of its own.
TEST (DriveChannels, StagesSwitchedOffLeaveTheSignalAlone)
{
    const auto input = driveNoise (4800);
    const auto clean = framework (input);
    EXPECT_EQ (run (*makeDrive ("od_protein", { { "blueon", 0 }, { "greenon", 0 } }), input), clean);
    EXPECT_EQ (run (*makeDrive ("od_protein", { { "blueon", 0 }, { "greenon", 0 }, { "lowcut", 1 }, { "hicut", 2 } }), input), clean);
    EXPECT_EQ (run (*makeDrive ("od_wanderer", { { "on1", 0 }, { "on2", 0 } }), input), clean);

    // The low cut belongs to the green channel.
    EXPECT_EQ (run (*makeDrive ("od_protein", { { "lowcut", 1 } }), input), run (*makeDrive ("od_protein", { { "lowcut", 0 } }), input));
    EXPECT_NE (run (*makeDrive ("od_protein", { { "greenon", 1 }, { "lowcut", 1 } }), input),
               run (*makeDrive ("od_protein", { { "greenon", 1 }, { "lowcut", 0 } }), input));
}

TEST (Wanderer, OrderMattersOnlyWithBothChannels)
{
    const auto input = driveNoise (4800);
    const auto secondOnly = [&] (float order) { return run (*makeDrive ("od_wanderer", { { "on1", 0 }, { "on2", 1 }, { "order", order } }), input); };
    EXPECT_EQ (secondOnly (0), secondOnly (1));

    const auto both = [&] (float order) { return run (*makeDrive ("od_wanderer", { { "on2", 1 }, { "order", order } }), input); };
    const auto oneThenTwo = both (0), twoThenOne = both (1);
    double difference = 0.0, energy = 0.0;
    for (size_t i = 0; i < input.size(); ++i)
    {
        difference += std::pow (oneThenTwo[i] - twoThenOne[i], 2.0);
        energy += std::pow (oneThenTwo[i], 2.0);
    }
    EXPECT_GT (difference, 0.01 * energy);
}

TEST (Wanderer, ChannelOneHighCutsStayOpenAndTheMidPeakFollowsPlus)
{
    struct Case
    {
        const char* name;
        std::vector<Setting> settings;
        double peakDb;
    };
    const Case cases[] = {
        { "defaults", {}, 4 },
        { "plus", { { "plus2", 1 }, { "on2", 1 } }, 7 },
        { "everything up", { { "drive1", 10 }, { "tone1", 0 }, { "gain1", 1 }, { "plus2", 1 }, { "order", 1 } }, 7 },
    };
    for (const double rate : { 44100.0, 96000.0 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name) + " at " + std::to_string (rate));
            auto block = makeDrive ("od_wanderer", {}, rate);
            for (const auto& s : c.settings)
                tailtest::set (*block, s.id, s.value);
            touch (*block);
            const rig::WandererProbe wanderer { as<rig::Wanderer> (*block) };
            const auto cuts = rig::GloryVoiceProbe { wanderer.channel1() }.highCutCoefficients();
            EXPECT_EQ (cuts[0], onePole (12000.0, 8 * rate));
            EXPECT_EQ (cuts[1], onePole (16800.0, 8 * rate));
            EXPECT_TRUE (sameDesign (wanderer.midPeak(), rig::cookbook::peak (8 * rate, 1000.0, 0.8, c.peakDb)));
        }
}

TEST (BensonPreamp, ShelvesAreFlatAtFiveAndRedesignedOnTheNextBuffer)
{
    auto block = makeDrive ("od_benson");
    touch (*block);
    const rig::BensonPreampProbe benson { as<rig::BensonPreamp> (*block) };
    for (const auto* shelf : { &benson.bassShelf(), &benson.trebleShelf() })
    {
        EXPECT_NEAR (shelf->b0, 1.0f, 1e-6f);
        EXPECT_NEAR (shelf->b1, shelf->a1, 1e-6f);
        EXPECT_NEAR (shelf->b2, shelf->a2, 1e-6f);
    }

    tailtest::set (*block, "bass", 6);
    EXPECT_NEAR (benson.bassShelf().b0, 1.0f, 1e-6f);
    touch (*block);
    EXPECT_TRUE (sameDesign (benson.bassShelf(), rig::cookbook::lowShelf (48000.0, 160.0, 0.8, 3.0)));
    EXPECT_TRUE (sameDesign (benson.trebleShelf(), rig::cookbook::highShelf (48000.0, 1800.0, 0.8, 0.0)));

    tailtest::set (*block, "treble", 0);
    touch (*block);
    EXPECT_TRUE (sameDesign (benson.trebleShelf(), rig::cookbook::highShelf (48000.0, 1800.0, 0.8, -15.0)));
}

// A level knob at 0 silences its path; past 10 it does no more than 10.
TEST (DriveLevels, ZeroMutesAndAboveTenActsAsTen)
{
    struct Case
    {
        const char* id;
        const char* level;
        std::vector<Setting> settings;
    };
    const Case cases[] = {
        { "od_glory", "volume", {} },
        { "od_kilt10", "volume", { { "g1", 1 } } },
        { "od_moonshine", "volume", {} },
        { "od_benson", "master", {} },
        { "od_wanderer", "vol1", {} },
        { "od_wanderer", "vol2", { { "on1", 0 }, { "on2", 1 } } },
    };
    const auto input = driveNoise (4800);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " " + c.level);
        const auto at = [&] (float level) {
            auto block = makeDrive (c.id, c.settings);
            tailtest::set (*block, c.level, level);
            return run (*block, input);
        };
        EXPECT_EQ (peak (at (0), 0), 0.0f);
        EXPECT_GT (peak (at (5), 0), 0.01f);
        EXPECT_EQ (at (13), at (10));
    }
}
