#include "rig/blocks/pitch/MicroOctave.h"
#include "rig/blocks/pitch/PitchParams.h"
#include "rig/blocks/pitch/engine/BandShifter.h"
#include "tests/rig/blocks/NamedParams.h"
#include "tests/rig/blocks/TailTypes.h"
#include "tests/rig/blocks/pitch/PitchMeasure.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (PitchParams, NamedIndicesFindTheirParameters)
{
    using namespace rig::pitchParam;
    blocktest::expectNamedParams ({
        { "pitch_micro", octaver::dry, "dry" }, { "pitch_micro", octaver::sub, "sub" }, { "pitch_micro", octaver::up, "up" },
        { "pitch_ricochet", jump::interval, "interval" }, { "pitch_ricochet", jump::time, "time" },
        { "pitch_ricochet", jump::returnTime, "return" }, { "pitch_ricochet", jump::mix, "mix" },
        { "pitch_ricochet", jump::mode, "mode" }, { "pitch_ricochet", jump::engine, "engine" },
        { "pitch_ricochet", jump::channels, "canais" },
        { "pitch_whammy", pedal::mode, "mode" }, { "pitch_whammy", pedal::position, "position" },
        { "pitch_whammy", pedal::mix, "mix" }, { "pitch_whammy", pedal::engine, "engine" },
    });
}

// Whole tones from 50 Hz to the lower of 8 kHz and 0.42 of the rate; none where that is below 50 Hz.
TEST (BandShifter, TheBankAtEachRate)
{
    struct Case
    {
        double rate;
        int bands;
        double topHz;
    };
    const Case cases[] = { { 44100.0, 44, 7184.0 }, { 48000.0, 44, 7184.0 }, { 96000.0, 44, 7184.0 },
                           { 16000.0, 43, 6400.0 }, { 119.0, 0, 0.0 }, { 100.0, 0, 0.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        rig::BandShifter shifter;
        shifter.prepare (c.rate);
        ASSERT_EQ ((int) shifter.getBands().size(), c.bands);
        if (c.bands == 0)
        {
            EXPECT_EQ (shifter.process (0.5f), 0.0f);
            continue;
        }
        EXPECT_NEAR (shifter.centreHz (0), 50.0, 0.01);
        EXPECT_NEAR (shifter.centreHz (c.bands - 1), c.topHz, 1.0);
        for (int i = 1; i < c.bands; ++i)
            EXPECT_NEAR (shifter.centreHz (i) / shifter.centreHz (i - 1), std::pow (2.0, 1.0 / 6.0), 1e-4);
    }
}

TEST (BandShifter, SilenceGivesSilence)
{
    rig::BandShifter shifter;
    shifter.prepare (48000.0);
    shifter.setRatios (0.5f, 2.0f);
    shifter.setGains (1.45f, 1.35f);
    for (int i = 0; i < 48000; ++i)
        ASSERT_EQ (shifter.process (0.0f), 0.0f) << i;
}

// With both octaves at 0 the block is the dry level times the input, exactly, and the oscillators stand still.
TEST (MicroOctave, WithoutOctavesOnlyTheDryLevelRemains)
{
    for (const float dry : { 100.0f, 35.0f })
    {
        SCOPED_TRACE (dry);
        auto block = tailtest::makeBlock ("pitch_micro", 48000.0, 256);
        tailtest::set (*block, "dry", dry);
        tailtest::set (*block, "sub", 0);
        tailtest::set (*block, "up", 0);
        const auto input = [] (int i) { return std::pair<float, float> { 0.4f * std::sin (i * 0.0577f), 0.0f }; };
        const auto out = tailtest::run (*block, 24000, input);
        // The dry level rises over 30 ms from silence, then holds.
        for (int i = 1440; i < 24000; ++i)
        {
            const float x = 0.5f * input (i).first;
            ASSERT_EQ (out.getSample (0, i), dry / 100.0f * x) << i;
        }
        for (const auto& band : static_cast<rig::MicroOctave&> (*block).shifter (0).getBands())
        {
            EXPECT_EQ (band.subPhase, 0.0f);
            EXPECT_EQ (band.upPhase, 0.0f);
        }
    }
}

// The octave below of a steady 440 Hz sine is 220 Hz, alone with dry and up at 0.
TEST (MicroOctave, TheSubOctaveOfA440IsA220)
{
    auto block = tailtest::makeBlock ("pitch_micro", 48000.0, 256);
    tailtest::set (*block, "dry", 0);
    tailtest::set (*block, "sub", 100);
    tailtest::set (*block, "up", 0);
    tailtest::set (*block, "canais", 1);
    const auto tone = pitchtest::sine (440.0, 48000.0, 72000);
    const auto out = tailtest::run (*block, 72000, [&] (int i) { return std::pair<float, float> { tone[(size_t) i], tone[(size_t) i] }; });
    std::vector<float> settled (out.getReadPointer (0) + 24000, out.getReadPointer (0) + 72000);
    EXPECT_NEAR (pitchtest::dominantHz (settled, 48000.0), 220.0, 2.2);
    EXPECT_GT (out.getMagnitude (0, 24000, 48000), 0.05f);
}
