#include "rig/blocks/cabinet/CabModelBlock.h"
#include "rig/blocks/cabinet/CabinetParams.h"
#include "tests/rig/blocks/NamedParams.h"
#include "tests/rig/blocks/SineThrough.h"
#include "tests/rig/blocks/TailTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
std::unique_ptr<rig::CabModelBlock> makeCab (const char* id, double rate = 48000.0)
{
    auto block = tailtest::typeOf (id).create();
    std::unique_ptr<rig::CabModelBlock> cab (dynamic_cast<rig::CabModelBlock*> (block.release()));
    if (cab != nullptr)
        cab->prepare (rate, 256);
    return cab;
}

double gainDb (const rig::BiquadCoefficients& c, double hz, double rate)
{
    const auto z = std::polar (1.0, -2.0 * M_PI * hz / rate);
    return 20.0 * std::log10 (std::abs (((double) c.b0 + (double) c.b1 * z + (double) c.b2 * z * z)
                                        / (1.0 + (double) c.a1 * z + (double) c.a2 * z * z)));
}

juce::AudioBuffer<float> noiseThrough (rig::Block& block, int numSamples)
{
    juce::Random random (11);
    return tailtest::run (block, numSamples, [&random] (int) {
        return std::pair { random.nextFloat() - 0.5f, random.nextFloat() - 0.5f };
    });
}
} // namespace

TEST (CabModelBlock, NamedIndicesFindTheirParameters)
{
    using namespace rig::cabParam;
    blocktest::expectNamedParams ({
        { "cab_brit", mic, "mic" }, { "cab_brit", distance, "dist" }, { "cab_brit", lowCut, "lowcut" },
        { "cab_brit", highCut, "highcut" }, { "cab_brit", level, "level" },
        { "cab_twin", mic, "mic" }, { "cab_twin", distance, "dist" }, { "cab_twin", level, "level" },
    });
}

// One setting moved, a sine through the whole block: the shelves pass half their gain at their corners.
TEST (CabModelBlock, MicrophoneShelvesMoveTheirBands)
{
    struct Case
    {
        const char* name;
        const char* type;
        const char* param;
        float from, to;
        double hz, expectedRiseDb;
    };
    const Case cases[] = {
        { "mic on the cone's edge to its centre, 3 kHz", "cab_brit", "mic", 100, 0, 3000, 4.50 },
        { "mic on the cone's edge to its centre, 10 kHz", "cab_brit", "mic", 100, 0, 10000, 8.81 },
        { "mic backed off to close, 160 Hz", "cab_twin", "dist", 100, 0, 160, 3.50 },
        { "mic backed off to close, 30 Hz", "cab_twin", "dist", 100, 0, 30, 6.93 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto make = [&] { return makeCab (c.type); };
        EXPECT_NEAR (blocktest::riseDb (make, c.param, c.from, c.to, c.hz, 48000.0, 0.1, 1.0), c.expectedRiseDb, 0.02);
    }
}

// A sine through the whole block: against the cut at the far end of its range, which passes the corner untouched, a
// Butterworth section is 3 dB down at its corner.
TEST (CabModelBlock, CutsAreThreeDecibelsDownAtTheirCorners)
{
    struct Case
    {
        const char* name;
        const char* param;
        float open, corner;
    };
    const Case cases[] = {
        { "low cut 300", "lowcut", 20, 300 },
        { "high cut 5000", "highcut", 20000, 5000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto make = [] { return makeCab ("cab_brit"); };
        EXPECT_NEAR (blocktest::riseDb (make, c.param, c.open, c.corner, c.corner, 48000.0, 0.1, 1.0), -3.01, 0.02);
    }
}

// Cuts asked beyond what the block can do act as its limits: noise comes out to the bit as at the limit, and a cut
// just inside the limit still changes it.
TEST (CabModelBlock, CutsAreHeldToTheirRanges)
{
    struct Case
    {
        const char* name;
        const char* type;
        double rate;
        const char* param;
        float asked, limit, inside;
    };
    const Case cases[] = {
        { "low cut 10 acts as 20 Hz", "cab_twin", 48000, "lowcut", 10, 20, 21 },
        { "high cut 30000 acts as 20000 Hz", "cab_brit", 48000, "highcut", 30000, 20000, 19900 },
        { "at 44.1 kHz the high cut stops at 19845 Hz", "cab_brit", 44100, "highcut", 20000, 19845, 19800 },
    };
    const auto noiseAt = [] (const Case& c, float value) {
        const auto cab = makeCab (c.type, c.rate);
        tailtest::set (*cab, c.param, value);
        return noiseThrough (*cab, 4096);
    };
    const auto same = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b) {
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (0, i) != b.getSample (0, i))
                return false;
        return true;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto atLimit = noiseAt (c, c.limit);
        EXPECT_TRUE (same (noiseAt (c, c.asked), atLimit));
        EXPECT_FALSE (same (noiseAt (c, c.inside), atLimit));
    }
}

// Moving only the level ramps the gain in a straight line over 30 ms; that it designs no filter shows in the
// cabinets' benchmark of a moving level.
TEST (CabModelBlock, LevelAloneRamps)
{
    const auto steady = makeCab ("cab_brit");
    const auto moved = makeCab ("cab_brit");
    for (auto* cab : { steady.get(), moved.get() })
        noiseThrough (*cab, 4800); // past the fade-in

    tailtest::set (*moved, "level", -6);
    const auto reference = noiseThrough (*steady, 2048);
    const auto ramped = noiseThrough (*moved, 2048);

    const double target = std::pow (10.0, -6.0 / 20.0);
    const double step = (target - 1.0) / 1440.0;
    for (int i = 0; i < 2048; ++i)
    {
        const double expected = i < 1440 ? 1.0 + step * (i + 1) : target;
        for (int ch = 0; ch < 2; ++ch)
        {
            if (std::abs (reference.getSample (ch, i)) > 0.02f)
            {
                ASSERT_NEAR (ramped.getSample (ch, i) / reference.getSample (ch, i), expected, 1e-4) << i;
            }
        }
    }
}

// A mono path gives the cabinet the same samples on both sides, which one chain serves; where the sides part (and
// come together again) each still sounds as a cabinet fed that side alone, sample for sample.
TEST (CabModelBlock, SidesThatPartSoundAsEachSideAlone)
{
    const auto left = [] (int i) { return 0.3f * (float) std::sin (0.05 * i); };
    const auto right = [&left] (int i) { return i < 1000 || i >= 3000 ? left (i) : 0.2f * (float) std::sin (0.013 * i); };
    const auto stereo = makeCab ("cab_brit"), leftAlone = makeCab ("cab_brit"), rightAlone = makeCab ("cab_brit");
    const auto both = tailtest::run (*stereo, 4000, [&] (int i) { return std::pair { left (i), right (i) }; });
    const auto l = tailtest::run (*leftAlone, 4000, [&] (int i) { return std::pair { left (i), left (i) }; });
    const auto r = tailtest::run (*rightAlone, 4000, [&] (int i) { return std::pair { right (i), right (i) }; });
    for (int i = 0; i < 4000; ++i)
    {
        ASSERT_EQ (both.getSample (0, i), l.getSample (0, i)) << i;
        ASSERT_EQ (both.getSample (1, i), r.getSample (1, i)) << i;
        ASSERT_EQ (l.getSample (1, i), l.getSample (0, i)) << i;
    }
}

// A new block fades in over the same 30 ms from silence; the next prepare keeps the level without a ramp.
TEST (CabModelBlock, FadesInOnceAfterItsFirstPrepare)
{
    const auto cab = makeCab ("cab_twin");
    const auto first = noiseThrough (*cab, 2048);
    EXPECT_LT (std::abs (first.getSample (0, 0)), 0.01f);
    EXPECT_GT (first.getMagnitude (0, 1440, 600), 0.05f);

    cab->prepare (48000.0, 256);
    const auto again = makeCab ("cab_twin");
    noiseThrough (*again, 4800);
    again->prepare (48000.0, 256);
    const auto afterPrepare = noiseThrough (*cab, 256);
    const auto reference = noiseThrough (*again, 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (afterPrepare.getSample (0, i), reference.getSample (0, i)) << i;
}

// Changing the cabinet changes its voicing: at the same settings the British and American boxes differ by what
// their tables' filters and trims differ by, a high-pass, six peaks and two low-passes each.
TEST (CabModelBlock, EachCabinetSoundsAsItsVoicing)
{
    struct Voicing
    {
        double highPass[2], peaks[6][3], lowPasses[2][2], trimDb;
    };
    const Voicing brit { { 72, 0.75 },
                         { { 98, 3.5, 1.4 }, { 420, -2.5, 0.9 }, { 1200, 1.5, 1.4 }, { 2600, 4.5, 1.8 }, { 3300, -3, 5 }, { 4200, 2, 3 } },
                         { { 5600, 0.9 }, { 7200, 0.7 } },
                         -3 };
    const Voicing twin { { 72, 0.75 },
                         { { 86, 3, 1.3 }, { 600, -1.5, 0.8 }, { 1500, 0.8, 1.2 }, { 2200, 2.5, 1.2 }, { 3500, 2, 2.5 }, { 4400, -3, 4 } },
                         { { 6500, 0.8 }, { 8500, 0.7 } },
                         -2 };
    constexpr double rate = 48000.0;
    const auto voicingDb = [&] (const Voicing& v, double hz) {
        double db = v.trimDb + gainDb (rig::cookbook::highPass (rate, v.highPass[0], v.highPass[1]), hz, rate);
        for (const auto& p : v.peaks)
            db += gainDb (rig::cookbook::peak (rate, p[0], p[2], p[1]), hz, rate);
        for (const auto& l : v.lowPasses)
            db += gainDb (rig::cookbook::lowPass (rate, l[0], l[1]), hz, rate);
        return db;
    };
    for (const double hz : { 90.0, 200.0, 420.0, 600.0, 1200.0, 2200.0, 2600.0, 3300.0, 4300.0, 6000.0, 9000.0 })
    {
        SCOPED_TRACE (hz);
        double measured[2];
        const char* types[] = { "cab_brit", "cab_twin" };
        for (int i = 0; i < 2; ++i)
        {
            const auto cab = makeCab (types[i]);
            tailtest::set (*cab, "mic", 30);
            tailtest::set (*cab, "dist", 25);
            tailtest::set (*cab, "lowcut", 70);
            measured[i] = blocktest::sineGainDb (blocktest::monoThrough (*cab, rate), hz, rate, 0.1, 0.5);
        }
        EXPECT_NEAR (measured[0] - measured[1], voicingDb (brit, hz) - voicingDb (twin, hz), 0.05);
    }
}
