#include "rig/blocks/drive/Boosts.h"
#include "rig/dsp/Gain.h"
#include "tests/rig/blocks/drive/DriveTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace drivetest;

// A quiet 1 kHz note stays far below every limiter, so what comes out is the note times the boost's gain and its
// filters' gain at 1 kHz. Spark and EP are flat there; the germanium and Katana voicings are not, so their knobs
// are read against the same boost at 0.
TEST (Boosts, GainsFollowTheirKnobsInDecibels)
{
    struct Case
    {
        const char* name;
        const char* id;
        std::vector<Setting> settings;
        std::optional<std::vector<Setting>> against; // none: against the input
        float expectedDb;
    };
    const Case cases[] = {
        { "spark at 0", "boost_spark", { { "boost", 0 } }, std::nullopt, 0 },
        { "spark at 10", "boost_spark", { { "boost", 10 } }, std::nullopt, 20 },
        { "ep at 0 with +3 dB", "boost_ep", { { "gain", 0 }, { "plus3", 1 } }, std::nullopt, 3 },
        { "ep at 0 without", "boost_ep", { { "gain", 0 }, { "plus3", 0 } }, std::nullopt, 0 },
        { "ep at 10 with +3 dB", "boost_ep", { { "gain", 10 }, { "plus3", 1 } }, std::nullopt, 20 },
        { "germanium at 10", "boost_germanium", { { "volume", 10 } }, { { { "volume", 0 } } }, 22 },
        { "katana high gain at 10", "boost_katana", { { "level", 10 }, { "mode", 1 } }, { { { "level", 0 }, { "mode", 1 } } }, 30 },
        { "katana clean at 10", "boost_katana", { { "level", 10 }, { "mode", 0 } }, { { { "level", 0 }, { "mode", 0 } } }, 20 },
    };
    constexpr double hz = 1000.0;
    constexpr float amplitude = 1.0e-4f;
    const auto levelDb = [&] (const char* id, const std::vector<Setting>& settings) {
        const auto out = run (*makeDrive (id, settings), sine (hz, amplitude, 24000));
        return juce::Decibels::gainToDecibels (amplitudeAt (out, hz, 9600) / amplitude);
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const double reference = c.against.has_value() ? levelDb (c.id, *c.against) : 0.0;
        EXPECT_NEAR (levelDb (c.id, c.settings) - reference, c.expectedDb, 0.1);
    }
}

TEST (Boosts, LimitersHoldTheirCeilings)
{
    EXPECT_NEAR (rig::GermaniumBoost::limit (-1000.0f), -0.55f * 1.12f * 1.25f, 1e-5f);
    EXPECT_NEAR (rig::GermaniumBoost::limit (1000.0f), 1.125f, 1e-5f);
    EXPECT_NEAR (rig::SparkMini::limit (1000.0f), 2.2f, 1e-5f);
    EXPECT_NEAR (rig::Katana::cleanLimit (-1000.0f), -2.5f, 1e-5f);
    EXPECT_EQ (rig::Katana::highGainLimit (0.0f), 0.0f);
    // The square term pushes the positive half into the limiter first.
    EXPECT_GT (rig::EpBooster::limit (1.0f), -rig::EpBooster::limit (-1.0f));
}

// At 0 dB a full-scale note still meets the limiter: its peaks come out at 2.2 tanh (1 / 2.2).
TEST (Boosts, SparkAtZeroStillRoundsAFullScaleNote)
{
    const auto out = run (*makeDrive ("boost_spark", { { "boost", 0 } }), sine (997.0, 1.0f, 24000));
    EXPECT_NEAR (peak (out, 12000), 2.2f * std::tanh (1.0f / 2.2f), 0.004f);
}

// Bright moves the low cut from 45 to 90 Hz and the treble shelf from +0.8 to +3.5 dB. Turned while the music
// plays, it is heard as if set from the start once the filters settle; and the low cut keeps what the music left
// in it, so a note it has long since cut (a steady offset) stays cut rather than coming back as a click. (The
// shelf's own step at a redesign is as large as a reset of its state would make, so only the low cut's shows.)
TEST (Boosts, BrightRedesignsBothFiltersAndTheLowCutKeepsItsState)
{
    const std::vector<Setting> quiet { { "gain", 0 }, { "plus3", 0 } };
    const auto withBright = [&] (float bright) {
        auto settings = quiet;
        settings.push_back ({ "bright", bright });
        return settings;
    };
    for (const float bright : { 1.0f, 0.0f })
    {
        SCOPED_TRACE (bright);
        for (const double hz : { 60.0, 8000.0 })
        {
            SCOPED_TRACE (hz);
            auto block = makeDrive ("boost_ep", withBright (1.0f - bright));
            run (*block, sine (hz, 1.0e-4f, 4800));
            tailtest::set (*block, "bright", bright);
            const int length = (int) std::lround (std::round (hz * 0.2) * 48000.0 / hz);
            const auto out = run (*block, sine (hz, 1.0e-4f, 24000 + length));
            EXPECT_NEAR (juce::Decibels::gainToDecibels (amplitudeAt (out, hz, length) / 1.0e-4), quietDb ("boost_ep", withBright (bright), hz), 0.02);
        }

        auto block = makeDrive ("boost_ep", withBright (1.0f - bright));
        run (*block, std::vector<float> (48000, 0.01f));
        tailtest::set (*block, "bright", bright);
        EXPECT_LT (peak (run (*block, std::vector<float> (480, 0.01f)), 0), 0.001f);
    }
    const auto designsDb = [] (double hz, bool bright) {
        return designDb (rig::cookbook::highPass (48000.0, bright ? 90.0 : 45.0, 0.6), hz, 48000.0)
               + designDb (rig::cookbook::highShelf (48000.0, 3200.0, 0.8, bright ? 3.5 : 0.8), hz, 48000.0);
    };
    for (const double hz : { 60.0, 8000.0 })
    {
        SCOPED_TRACE (hz);
        EXPECT_NEAR (quietDb ("boost_ep", withBright (1), hz) - quietDb ("boost_ep", withBright (0), hz), designsDb (hz, true) - designsDb (hz, false), 0.05);
    }
}
