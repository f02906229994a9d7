#include "rig/blocks/drive/Boosts.h"
#include "rig/dsp/Gain.h"
#include "tests/rig/blocks/drive/BoostsProbe.h"
#include "tests/rig/blocks/drive/DriveTesting.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace drivetest;

TEST (Boosts, GainsFollowTheirKnobsInDecibels)
{
    struct Case
    {
        const char* name;
        const char* id;
        std::vector<Setting> settings;
        float expectedDb;
    };
    const Case cases[] = {
        { "spark at 0", "boost_spark", { { "boost", 0 } }, 0 },
        { "spark at 10", "boost_spark", { { "boost", 10 } }, 20 },
        { "ep at 0 with +3 dB", "boost_ep", { { "gain", 0 }, { "plus3", 1 } }, 3 },
        { "ep at 0 without", "boost_ep", { { "gain", 0 }, { "plus3", 0 } }, 0 },
        { "ep at 10 with +3 dB", "boost_ep", { { "gain", 10 }, { "plus3", 1 } }, 20 },
        { "germanium at 10", "boost_germanium", { { "volume", 10 } }, 22 },
        { "katana high gain at 10", "boost_katana", { { "level", 10 }, { "mode", 1 } }, 30 },
        { "katana clean at 10", "boost_katana", { { "level", 10 }, { "mode", 0 } }, 20 },
    };
    const auto gainOf = [] (const rig::FxBlock& block) {
        if (const auto* spark = dynamic_cast<const rig::SparkMini*> (&block))
            return rig::SparkMiniProbe { *spark }.gain();
        if (const auto* ep = dynamic_cast<const rig::EpBooster*> (&block))
            return rig::EpBoosterProbe { *ep }.gain();
        if (const auto* germanium = dynamic_cast<const rig::GermaniumBoost*> (&block))
            return rig::GermaniumBoostProbe { *germanium }.gain();
        return rig::KatanaProbe { dynamic_cast<const rig::Katana&> (block) }.gain();
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto block = makeDrive (c.id, c.settings);
        touch (*block);
        EXPECT_NEAR (gainOf (*block), juce::Decibels::decibelsToGain (c.expectedDb), 1e-5f);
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

TEST (Boosts, BrightRedesignsBothFiltersAndKeepsTheirStates)
{
    auto block = makeDrive ("boost_ep");
    run (*block, sine (400.0, 0.5f, 1000));
    const rig::EpBoosterProbe ep { as<rig::EpBooster> (*block) };
    const auto lowCut = ep.lowCut(), shelf = ep.trebleShelf();
    ASSERT_NE (lowCut.s1, 0.0f);
    ASSERT_NE (shelf.s1, 0.0f);

    // A buffer of no samples runs `update` alone, so the states are still those the music left.
    juce::AudioBuffer<float> empty (2, 1);
    for (const float bright : { 1.0f, 0.0f })
    {
        SCOPED_TRACE (bright);
        tailtest::set (*block, "bright", bright);
        block->process (empty, 0, {});
        EXPECT_EQ (ep.lowCut().c.b0, rig::cookbook::highPass (48000.0, bright > 0 ? 90.0 : 45.0, 0.6).b0);
        EXPECT_EQ (ep.trebleShelf().c.b0, rig::cookbook::highShelf (48000.0, 3200.0, 0.8, bright > 0 ? 3.5 : 0.8).b0);
        EXPECT_EQ (ep.lowCut().s1, lowCut.s1);
        EXPECT_EQ (ep.lowCut().s2, lowCut.s2);
        EXPECT_EQ (ep.trebleShelf().s1, shelf.s1);
        EXPECT_EQ (ep.trebleShelf().s2, shelf.s2);
    }
}
