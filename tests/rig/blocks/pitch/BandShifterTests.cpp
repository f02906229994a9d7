#include "rig/blocks/pitch/MicroOctave.h"
#include "rig/blocks/pitch/PitchParams.h"
#include "rig/blocks/pitch/engine/BandShifter.h"
#include "tests/rig/blocks/NamedParams.h"
#include "tests/rig/blocks/TailTypes.h"
#include "tests/rig/blocks/pitch/PitchMeasure.h"
#include "tests/rig/blocks/pitch/PlainBandShifter.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Whole tones from 50 Hz to the lower of 8 kHz and 0.42 of the rate, as the plain loop builds them: plucks through
// the octaves come out as the plain loop's; a rate that leaves no band below its top gives silence.
TEST (BandShifter, TheBankAtEachRate)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0, 16000.0, 119.0, 100.0 })
    {
        SCOPED_TRACE (rate);
        constexpr int length = 4800;
        const auto input = pitchtest::plucks (rate, length);
        rig::BandShifter shifter;
        shifter.prepare (rate);
        shifter.setRatios (0.5f, 2.0f);
        shifter.setGains (1.0f, 1.0f);
        pitchtest::PlainBandShifter plain (rate);
        std::vector<float> out (length), reference (length);
        for (int i = 0; i < length; ++i)
        {
            out[(size_t) i] = shifter.process (input[(size_t) i]);
            reference[(size_t) i] = plain.process (input[(size_t) i], 0.5f, 2.0f, 1.0f, 1.0f);
        }
        if (rate < 120.0)
        {
            EXPECT_EQ (*std::max_element (out.begin(), out.end()), 0.0f);
            EXPECT_EQ (*std::min_element (out.begin(), out.end()), 0.0f);
            continue;
        }
        EXPECT_LT (pitchtest::relativeError (out, reference), 3e-5);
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

// With both octaves at 0 the block is the dry level times the input, exactly.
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
    }
}

// An octave without level keeps its oscillators where they stand: raised after a stretch at 0, it sounds as the
// plain loop whose oscillators only move while heard.
TEST (MicroOctave, OctavesRaisedLaterStartFromTheirStandingPhases)
{
    constexpr double rate = 48000.0;
    constexpr int length = 9600, raisedAt = 4800;
    auto block = tailtest::makeBlock ("pitch_micro", rate, 256);
    tailtest::set (*block, "dry", 0);
    tailtest::set (*block, "sub", 0);
    tailtest::set (*block, "up", 0);
    tailtest::set (*block, "canais", 1);
    const auto input = pitchtest::plucks (rate, length);
    const auto feed = [&] (int i) { return std::pair { input[(size_t) i], input[(size_t) i] }; };
    tailtest::run (*block, raisedAt, feed);
    tailtest::set (*block, "sub", 100);
    tailtest::set (*block, "up", 100);
    const auto raised = tailtest::run (*block, length - raisedAt, [&] (int i) { return feed (raisedAt + i); });

    rig::LinearSmoothedGain sub, up;
    for (auto* level : { &sub, &up })
        level->reset (rate, 0.03);
    pitchtest::PlainBandShifter plain (rate);
    std::vector<float> played, reference;
    for (int i = 0; i < length; ++i)
    {
        if (i == raisedAt)
        {
            sub.setTargetValue (1.0f);
            up.setTargetValue (1.0f);
        }
        const float s = 1.45f * sub.getNextValue(), u = 1.35f * up.getNextValue();
        const float expected = plain.process (input[(size_t) i], 0.5f, 2.0f, s, u);
        if (i >= raisedAt)
        {
            reference.push_back (expected);
            played.push_back (raised.getSample (0, i - raisedAt));
        }
    }
    EXPECT_LT (pitchtest::relativeError (played, reference), 3e-5);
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

namespace
{
// How far the shifter may stray from the plain loop, as a share of the output's peak: -90 dB. Its arctangent and
// cosine are within 5e-7 and 3e-7 of the library's; the phases the oscillators add up from them drift apart by a few
// millionths of a radian over these renderings (some 5e-6 of the peak).
constexpr double plainLoopTolerance = 3e-5;
} // namespace

// Octaver and "Chords" settings, with gains fading in and a swept ratio, at several rates: the output is the
// plain loop's within -90 dB of its peak.
TEST (BandShifter, FollowsThePlainLoop)
{
    struct Case
    {
        const char* name;
        double rate;
        float subFrom, subTo, upRatio, subGain, upGain;
    };
    const Case cases[] = {
        { "both octaves at 48 kHz", 48000.0, 0.5f, 0.5f, 2.0f, 1.45f, 1.35f },
        { "octave down alone at 44.1 kHz", 44100.0, 0.5f, 0.5f, 2.0f, 1.45f, 0.0f },
        { "octave up alone at 96 kHz", 96000.0, 0.5f, 0.5f, 2.0f, 0.0f, 1.35f },
        { "Chords swept up two octaves at 48 kHz", 48000.0, 1.0f, 4.0f, 1.0f, 1.0f, 0.0f },
        { "Chords swept down to a quarter at 16 kHz", 16000.0, 1.0f, 0.25f, 1.0f, 1.0f, 0.0f },
    };
    constexpr int length = 9600;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = pitchtest::plucks (c.rate, length);
        rig::BandShifter shifter;
        shifter.prepare (c.rate);
        pitchtest::PlainBandShifter plain (c.rate);
        std::vector<float> out (length), reference (length);
        for (int i = 0; i < length; ++i)
        {
            const float fade = std::min (1.0f, (float) i / 1440.0f);
            const float subRatio = c.subFrom + (c.subTo - c.subFrom) * (float) i / length;
            shifter.setRatios (subRatio, c.upRatio);
            shifter.setGains (fade * c.subGain, fade * c.upGain);
            out[(size_t) i] = shifter.process (input[(size_t) i]);
            reference[(size_t) i] = plain.process (input[(size_t) i], subRatio, c.upRatio, fade * c.subGain, fade * c.upGain);
        }
        EXPECT_LT (pitchtest::relativeError (out, reference), plainLoopTolerance);
    }
}

// The block in stereo, both octaves and the dry level fading in together: each side is its dry part plus the
// plain loop's octaves.
TEST (MicroOctave, FollowsThePlainLoop)
{
    constexpr double rate = 48000.0;
    constexpr int length = 9600;
    auto block = tailtest::makeBlock ("pitch_micro", rate, 256);
    tailtest::set (*block, "dry", 70);
    tailtest::set (*block, "sub", 100);
    tailtest::set (*block, "up", 40);
    tailtest::set (*block, "canais", 1);
    const auto left = pitchtest::plucks (rate, length);
    const auto right = pitchtest::plucks (rate, length + 300);
    const auto out = tailtest::run (*block, length, [&] (int i) { return std::pair { left[(size_t) i], -right[(size_t) i + 300] }; });

    rig::LinearSmoothedGain dry, sub, up;
    for (auto* level : { &dry, &sub, &up })
        level->reset (rate, 0.03);
    dry.setTargetValue (0.7f);
    sub.setTargetValue (1.0f);
    up.setTargetValue (0.4f);
    pitchtest::PlainBandShifter plainLeft (rate), plainRight (rate);
    std::vector<float> outLeft (length), outRight (length), referenceLeft (length), referenceRight (length);
    for (int i = 0; i < length; ++i)
    {
        const float d = dry.getNextValue(), s = 1.45f * sub.getNextValue(), u = 1.35f * up.getNextValue();
        const float x = left[(size_t) i], y = -right[(size_t) i + 300];
        referenceLeft[(size_t) i] = d * x + plainLeft.process (x, 0.5f, 2.0f, s, u);
        referenceRight[(size_t) i] = d * y + plainRight.process (y, 0.5f, 2.0f, s, u);
        outLeft[(size_t) i] = out.getSample (0, i);
        outRight[(size_t) i] = out.getSample (1, i);
    }
    EXPECT_LT (pitchtest::relativeError (outLeft, referenceLeft), plainLoopTolerance);
    EXPECT_LT (pitchtest::relativeError (outRight, referenceRight), plainLoopTolerance);
}
