#include "rig/blocks/drive/BensonPreamp.h"
#include "rig/blocks/drive/DriveShaping.h"
#include "rig/blocks/drive/Kilt.h"
#include "rig/blocks/drive/Moonshine.h"
#include "rig/blocks/drive/MorningGlory.h"
#include "rig/blocks/drive/Protein.h"
#include "rig/blocks/drive/Wanderer.h"
#include "tests/rig/blocks/drive/DriveTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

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

// The gain in dB of a one-pole low pass at `cutoffHz` (run at `rate`) at `hz`.
double onePoleDb (double cutoffHz, double hz, double rate)
{
    const double k = rig::OnePole::coefficient (cutoffHz, rate);
    const auto z = std::polar (1.0, -2.0 * M_PI * hz / rate);
    return 20.0 * std::log10 (std::abs ((1.0 - k) / (1.0 - k * z)));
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

// The make-up level after the stages, read as one setting's note against another's. A quiet note meets the stages
// where they are straight (the second stage at its slope of 4); the fuzz's dead zone swallows a quiet note, so
// with it on, a loud note that saturates the fuzz with or without the second stage compares the two.
TEST (Kilt, LevelFollowsTheStagesSwitchedOn)
{
    struct Case
    {
        const char* name;
        std::vector<Setting> settings, against;
        bool loud;
        double expectedDb, toleranceDb;
    };
    const Case cases[] = {
        { "volume 10 against 5", { { "volume", 10 } }, { { "volume", 5 } }, false, 20 * std::log10 (4.0), 0.05 },
        { "volume above 10 acts as 10", { { "volume", 14 } }, { { "volume", 10 } }, false, 0, 0.01 },
        { "G1 against plain", { { "g1", 1 } }, {}, false, 20 * std::log10 (4 * 1.3), 0.05 },
        { "G1 and G2 against G2 alone", { { "g1", 1 }, { "g2", 1 } }, { { "g2", 1 } }, true, 20 * std::log10 (1.3 * 0.55), 0.3 },
    };
    constexpr double hz = 1000.0;
    for (const auto* id : { "od_kilt10", "od_kiltv2" })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (id) + " " + c.name);
            const auto level = [&] (const std::vector<Setting>& settings) {
                return juce::Decibels::gainToDecibels (amplitudeAt (run (*makeDrive (id, settings), sine (hz, c.loud ? 0.5f : 1.0e-5f, 24000)), hz, 9600));
            };
            EXPECT_NEAR (level (c.settings) - level (c.against), c.expectedDb, c.toleranceDb);
        }
}

// The voice adds a clip of its ceiling to the note. A loud note holds the clip at its ceiling, so doubling that
// note adds only the clean part; a quiet note meets the clip where it is straight: the clean part times
// 1 + drive x the clip's own high pass (a one-pole at 720 Hz in the eight times oversampled signal). Each is read
// against the clean part of the same output, so the filters and level after the clip cancel.
TEST (Moonshine, GainSwitchTradesDriveForCeiling)
{
    struct Case
    {
        const char* name;
        float gainChoice;
        double expectedDrive, expectedCeiling;
    };
    const Case cases[] = { { "+", 0, 23.29, 0.8 }, { "-", 1, 38.82, 0.55 } };
    constexpr double hz = 3000.0, rate = 48000.0;
    const double k = rig::OnePole::coefficient (720.0, 8 * rate);
    const auto clipHighPass = 1.0 - (1.0 - k) / (1.0 - k * std::polar (1.0, -2.0 * M_PI * hz / (8 * rate)));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The output's component at `hz` per unit of a note of `amplitude`.
        const auto response = [&] (float amplitude) {
            const auto out = run (*makeDrive ("od_moonshine", { { "drive", 4 }, { "gain", c.gainChoice } }), sine (hz, amplitude, 24000));
            return capture_test::phasorAt (out, 24000 - 9600, 9600, hz, rate) / (double) amplitude;
        };
        const auto loud = response (1.0f);
        const auto clean = 2.0 * response (2.0f) - loud;
        EXPECT_NEAR (std::abs (loud - clean) / std::abs (clean), 4.0 / M_PI * c.expectedCeiling, 0.01 * c.expectedCeiling);
        EXPECT_NEAR (std::abs ((response (1.0e-6f) / clean - 1.0) / clipHighPass), c.expectedDrive, 0.01 * c.expectedDrive);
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

// A quiet note meets the clip where it is straight, so it comes out in proportion to drive times level: read
// here as one setting's note against another's.
TEST (MorningGlory, DriveAndLevelFollowTheirLaws)
{
    const auto product = [] (float drive) { return drive * 0.68f / std::sqrt (1.0f + 0.03f * drive); };
    struct Case
    {
        const char* name;
        std::vector<Setting> settings, against;
        double expectedRatio;
    };
    const Case cases[] = {
        { "drive 0 against 4", { { "drive", 0 } }, { { "drive", 4 } }, product (1.5f) / product (7.58f) },
        { "gain switch multiplies the drive by 2.8", { { "drive", 4 }, { "gain", 1 } }, { { "drive", 4 } }, product (21.224f) / product (7.58f) },
        { "volume 10 against 5", { { "drive", 4 }, { "volume", 10 } }, { { "drive", 4 }, { "volume", 5 } }, 4 },
        { "volume above 10 acts as 10", { { "volume", 11 } }, { { "volume", 10 } }, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (quietDb ("od_glory", c.settings, 1000.0) - quietDb ("od_glory", c.against, 1000.0),
                     20 * std::log10 (c.expectedRatio), 0.05);
    }
    EXPECT_NEAR (0.68f / std::sqrt (1.2274f), 0.614f, 5e-4f);
}

// A block moved to a new rate sounds as one made at that rate, its high cuts included (two one-poles at 6 and
// 8.4 kHz, or twice that when open, in the eight times oversampled signal).
TEST (MorningGlory, HighCutIsRedesignedForANewRate)
{
    constexpr double rate = 96000.0, hz = 9000.0;
    const auto movedDb = [&] (float hicut) {
        auto block = makeDrive ("od_glory", { { "hicut", 1 } }, 48000.0);
        run (*block, sine (hz, 1.0e-5f, 4800));
        block->prepare (rate, 256);
        tailtest::set (*block, "hicut", hicut);
        const int length = (int) std::lround (std::round (hz * 0.2) * rate / hz);
        const auto out = run (*block, sine (hz, 1.0e-5f, 48000 + length, rate));
        return juce::Decibels::gainToDecibels (amplitudeAt (out, hz, length, rate) / 1.0e-5);
    };
    const auto cutsDb = [&] (double cutoff) { return onePoleDb (cutoff, hz, 8 * rate) + onePoleDb (1.4 * cutoff, hz, 8 * rate); };
    for (const float hicut : { 1.0f, 0.0f })
    {
        SCOPED_TRACE (hicut);
        EXPECT_NEAR (movedDb (hicut), quietDb ("od_glory", { { "hicut", hicut } }, hz, rate), 0.02);
    }
    EXPECT_NEAR (movedDb (1) - movedDb (0), cutsDb (6000.0) - cutsDb (12000.0), 0.05);
}

// The two high cuts are read against the Normal choice at the same rate: everything else in the pedal is the same.
TEST (Protein, HighCutsFollowTheChoiceHeldInsideTheTable)
{
    struct Case
    {
        const char* name;
        double rate;
        float choice;
        double firstHz;
    };
    const Case cases[] = {
        { "Dark at 48 kHz", 48000, 2, 4500 },
        { "Bright at 44.1 kHz", 44100, 0, 14000 },
        { "Normal at 48 kHz", 48000, 1, 8000 },
        { "beyond the table reads as Dark", 48000, 7, 4500 },
        { "below the table reads as Bright", 48000, -3, 14000 },
    };
    constexpr double hz = 6000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto cutsDb = [&] (double firstHz) {
            return designDb (rig::cookbook::lowPass (c.rate, firstHz, 0.6), hz, c.rate)
                   + designDb (rig::cookbook::lowPass (c.rate, 1.3 * firstHz, 0.6), hz, c.rate);
        };
        EXPECT_NEAR (quietDb ("od_protein", { { "hicut", c.choice } }, hz, c.rate) - quietDb ("od_protein", { { "hicut", 1 } }, hz, c.rate),
                     cutsDb (c.firstHz) - cutsDb (8000.0), 0.05);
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

// Channel one is the overdrive voice with its top always open: it sounds as the single-voice pedal with its
// high cut open. Channel two's mid peak at 1 kHz grows from 4 to 7 dB with plus.
TEST (Wanderer, ChannelOneHighCutsStayOpenAndTheMidPeakFollowsPlus)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        for (const double hz : { 1000.0, 9000.0 })
        {
            SCOPED_TRACE (hz);
            EXPECT_NEAR (quietDb ("od_wanderer", { { "on1", 1 }, { "on2", 0 }, { "drive1", 10 }, { "tone1", 0 }, { "gain1", 1 } }, hz, rate),
                         quietDb ("od_glory", { { "drive", 10 }, { "tone", 0 }, { "gain", 1 }, { "hicut", 0 } }, hz, rate), 0.05);
        }
        // At full gain the clip path drowns the clean share, so the peak's shape is read as 1 kHz against 5 kHz.
        const auto secondDb = [&] (float plus, double hz) {
            return quietDb ("od_wanderer", { { "on1", 0 }, { "on2", 1 }, { "gain2", 10 }, { "plus2", plus } }, hz, rate);
        };
        const auto peakShapeDb = [&] (double peakDb) {
            const auto design = rig::cookbook::peak (8 * rate, 1000.0, 0.8, peakDb);
            return designDb (design, 1000.0, 8 * rate) - designDb (design, 5000.0, 8 * rate);
        };
        EXPECT_NEAR ((secondDb (1, 1000.0) - secondDb (1, 5000.0)) - (secondDb (0, 1000.0) - secondDb (0, 5000.0)),
                     peakShapeDb (7.0) - peakShapeDb (4.0), 0.05);
    }
}

// Each knob is read against itself at 5: what the note gains must be the shelf's design at the knob's boost and
// nothing more, so at 5 the shelf is flat. A knob turned while the music plays is heard as one set from the start.
TEST (BensonPreamp, ShelvesAreFlatAtFiveAndRedesignedOnTheNextBuffer)
{
    struct Case
    {
        const char* knob;
        float value;
        double hz;
        rig::BiquadCoefficients design;
    };
    const Case cases[] = {
        { "bass", 6, 100, rig::cookbook::lowShelf (48000.0, 160.0, 0.8, 3.0) },
        { "bass", 0, 100, rig::cookbook::lowShelf (48000.0, 160.0, 0.8, -15.0) },
        { "treble", 0, 6000, rig::cookbook::highShelf (48000.0, 1800.0, 0.8, -15.0) },
        { "treble", 8, 6000, rig::cookbook::highShelf (48000.0, 1800.0, 0.8, 9.0) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.knob) + " at " + std::to_string (c.value));
        const double fresh = quietDb ("od_benson", { { c.knob, c.value } }, c.hz);
        EXPECT_NEAR (fresh - quietDb ("od_benson", { { c.knob, 5 } }, c.hz), designDb (c.design, c.hz, 48000.0), 0.05);

        auto block = makeDrive ("od_benson");
        run (*block, sine (c.hz, 1.0e-5f, 4800));
        tailtest::set (*block, c.knob, c.value);
        const int length = (int) std::lround (std::round (c.hz * 0.2) * 48000.0 / c.hz);
        const auto out = run (*block, sine (c.hz, 1.0e-5f, 24000 + length));
        EXPECT_NEAR (juce::Decibels::gainToDecibels (amplitudeAt (out, c.hz, length) / 1.0e-5), fresh, 0.02);
    }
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
