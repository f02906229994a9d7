#include "rig/blocks/reverb/ReverbCore.h"
#include "tests/rig/blocks/TestRate.h"
#include "tests/rig/blocks/pitch/PitchMeasure.h"
#include "tests/rig/blocks/reverb/ReverbMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using rig::ReverbCore;
using rig::ReverbSettings;

namespace
{
using blocktest::rate;

struct Stereo
{
    std::vector<float> left, right;
};

Stereo coreInput (int length)
{
    Stereo x { std::vector<float> ((size_t) length), std::vector<float> ((size_t) length) };
    for (size_t i = 0; i < x.left.size(); ++i)
    {
        x.left[i] = 0.3f * (float) std::sin ((double) i * 0.731) + 0.2f * (float) std::sin ((double) i * 0.0193);
        x.right[i] = 0.3f * (float) std::sin ((double) i * 0.517 + 1.0);
    }
    return x;
}

Stereo run (ReverbCore& core, Stereo x, int blockSize = 256)
{
    for (int start = 0; start < (int) x.left.size(); start += blockSize)
    {
        const int n = std::min (blockSize, (int) x.left.size() - start);
        core.process (x.left.data() + start, x.right.data() + start, n);
    }
    return x;
}

ReverbSettings voiced (int voicing)
{
    ReverbSettings s;
    s.voicing = voicing;
    s.decay = 3.0f;
    s.size = 0.7f;
    s.mod = 0.3f;
    s.shimmerOn = voicing == 4;
    s.amount = 0.5f;
    s.mode = 2;
    s.bloom = 0.5f;
    s.feedback = 0.3f;
    return s;
}

ReverbSettings withMix (ReverbSettings s, float mix)
{
    s.mix = mix;
    return s;
}

// Prepares the core and applies the settings with an empty call.
void apply (ReverbCore& core, const ReverbSettings& settings)
{
    core.setSettings (settings);
    float l = 0.0f, r = 0.0f;
    core.process (&l, &r, 0);
}

// The left side of the wet, still (unmodulated) response to an impulse sent once the mix's ramp has run.
std::vector<float> impulseResponse (ReverbSettings s, int length)
{
    ReverbCore core;
    core.prepare (rate, 256);
    s.mix = 1.0f;
    s.mod = 0.0f;
    core.setSettings (s);
    constexpr int leadIn = 2400;
    Stereo x { std::vector<float> ((size_t) (leadIn + length)), std::vector<float> ((size_t) (leadIn + length)) };
    x.left[leadIn] = x.right[leadIn] = 1.0f;
    const auto y = run (core, x);
    return { y.left.begin() + leadIn, y.left.end() };
}
} // namespace

TEST (ReverbCore, UnpreparedCoreLeavesTheAudioUntouched)
{
    ReverbCore core;
    core.setSettings (withMix (voiced (4), 1.0f));
    const auto x = coreInput (1000);
    const auto y = run (core, x);
    EXPECT_EQ (y.left, x.left);
    EXPECT_EQ (y.right, x.right);
}

// Once the ramps have run, mix m gives the dry signal at its dry gain plus its wet gain times what mix 1 gives.
// (The wet trim of each voicing, 5.6, 4.1 and 5.5 dB, shows in the level of the kept renderings of the blocks.)
TEST (ReverbCore, MixSetsDryAndTrimmedWetTargets)
{
    struct Case
    {
        float mix, dry, wet;
    };
    const auto x = coreInput (6000);
    for (const int voicing : { 3, 4, 6 })
    {
        const auto render = [&] (float mix) {
            ReverbCore core;
            core.prepare (rate, 256);
            core.setSettings (withMix (voiced (voicing), mix));
            return run (core, x);
        };
        const auto wetOnly = render (1.0f);
        for (const auto& c : { Case { 0, 1, 0 }, Case { 0.25f, 1, 0.5f }, Case { 0.5f, 1, 1 }, Case { 0.75f, 0.5f, 1 },
                               Case { 1.5f, 0, 1 } })
        {
            SCOPED_TRACE (testing::Message() << "voicing " << voicing << " mix " << c.mix);
            const auto y = render (c.mix);
            for (size_t i = 2400; i < x.left.size(); i += 7)
            {
                ASSERT_NEAR (y.left[i], c.dry * x.left[i] + c.wet * wetOnly.left[i], 1e-5f) << i;
                ASSERT_NEAR (y.right[i], c.dry * x.right[i] + c.wet * wetOnly.right[i], 1e-5f) << i;
            }
        }
    }
}

// Once the 50 ms ramps (2400 samples at 48 kHz) have run, mix 0 is the dry signal alone, and mix 0.5 is the
// full dry signal plus what mix 1 gives.
TEST (ReverbCore, MixRampsSettleOnDryOnlyFullBothAndWetOnly)
{
    const auto x = coreInput (12000);
    const auto render = [&x] (float mix, float mixAfterSwitch) {
        ReverbCore core;
        core.prepare (rate, 256);
        core.setSettings (withMix (voiced (3), mix));
        auto first = x;
        first.left.resize (6000);
        first.right.resize (6000);
        auto y = run (core, first);
        core.setSettings (withMix (voiced (3), mixAfterSwitch));
        Stereo second { { x.left.begin() + 6000, x.left.end() }, { x.right.begin() + 6000, x.right.end() } };
        auto z = run (core, second);
        y.left.insert (y.left.end(), z.left.begin(), z.left.end());
        y.right.insert (y.right.end(), z.right.begin(), z.right.end());
        return y;
    };

    const auto dryOnly = render (1.0f, 0.0f);
    EXPECT_NE (dryOnly.left[6000 + 2300], x.left[6000 + 2300]); // still ramping
    for (size_t i = 6000 + 2400; i < x.left.size(); ++i)
    {
        ASSERT_EQ (dryOnly.left[i], x.left[i]) << i;
        ASSERT_EQ (dryOnly.right[i], x.right[i]) << i;
    }

    const auto half = render (0.5f, 0.5f);
    const auto wetOnly = render (1.0f, 1.0f);
    for (size_t i = 2400; i < x.left.size(); i += 7)
    {
        ASSERT_NEAR (half.left[i], x.left[i] + wetOnly.left[i], 1e-5f) << i;
        ASSERT_NEAR (half.right[i], x.right[i] + wetOnly.right[i], 1e-5f) << i;
    }
}

// From 19500 Hz up the high cut is off: the core plays as at 25 kHz, and 1 Hz lower it cuts. Below 400 Hz it
// stays at 400 Hz. (The corner within the range shows in the kept renderings: the sparkle's at 6 kHz.)
TEST (ReverbCore, HighCutSwitchesOffFrom19500Hz)
{
    const auto x = coreInput (4800);
    const auto render = [&x] (float highCut) {
        ReverbCore core;
        core.prepare (rate, 256);
        auto s = withMix (voiced (3), 1.0f);
        s.highCut = highCut;
        core.setSettings (s);
        return run (core, x).left;
    };
    const auto off = render (25000);
    EXPECT_EQ (render (19500), off);
    EXPECT_NE (render (19499), off);
    const auto lowest = render (400);
    EXPECT_EQ (render (300), lowest);
    EXPECT_NE (render (500), lowest);
}

// The low end lifts the voicing's low shelf, which acts on every pass round the lines: the more low end, the more
// of the tail sounds below the shelf's 200 Hz against the middle, up to flat.
TEST (ReverbCore, LowEndLiftsTheLowBandOfTheTail)
{
    double last = -1000.0;
    for (const float lowEnd : { -5.0f, 0.0f, 2.0f, 4.0f })
    {
        SCOPED_TRACE (lowEnd);
        auto s = voiced (3);
        s.decay = 2.0f;
        s.lowEnd = lowEnd;
        const auto y = impulseResponse (s, (int) (3 * rate));
        const double lowAgainstMiddle = reverbtest::bandPowerDb (y, 60, 140, rate) - reverbtest::bandPowerDb (y, 800, 1200, rate);
        EXPECT_GT (lowAgainstMiddle, last + 1.0);
        last = lowAgainstMiddle;
    }
}

// The size sets the lines' lengths: the larger the room, the later its tail's energy arrives on average.
TEST (ReverbCore, SizeMovesTheTailsEnergyLater)
{
    const auto centreSeconds = [] (float size) {
        auto s = voiced (3);
        s.size = size;
        const auto y = impulseResponse (s, (int) rate);
        double energy = 0.0, moment = 0.0;
        for (size_t n = 0; n < y.size(); ++n)
        {
            energy += (double) y[n] * y[n];
            moment += (double) y[n] * y[n] * (double) n;
        }
        return moment / energy / rate;
    };
    const double small = centreSeconds (0.0f), middle = centreSeconds (0.5f), large = centreSeconds (1.0f);
    EXPECT_GT (middle, small * 1.2);
    EXPECT_GT (large, middle * 1.1);
}

// Beyond their ranges the settings play as at their limits, and just inside them otherwise: the decay from 0.1 s to
// 60 s, the low end's shelf from -20 dB to flat (it never boosts: the sparkle's -2 dB shelf is flat from +2 dB on,
// the shimmer's -3 dB one from +3 dB), the low cut from 20 Hz, modulation and diffusion from 0 to 1. Long
// enough for the late lines to come round.
TEST (ReverbCore, SettingsBeyondTheirRangesPlayAsTheirLimits)
{
    struct Case
    {
        const char* name;
        int voicing;
        void (*beyond) (ReverbSettings&);
        void (*limit) (ReverbSettings&);
        void (*inside) (ReverbSettings&);
    };
    const Case cases[] = {
        { "decay below the range", 3, [] (ReverbSettings& s) { s.decay = 0.05f; }, [] (ReverbSettings& s) { s.decay = 0.1f; },
          [] (ReverbSettings& s) { s.decay = 0.2f; } },
        { "decay above the range", 6, [] (ReverbSettings& s) { s.decay = 100.0f; }, [] (ReverbSettings& s) { s.decay = 60.0f; },
          [] (ReverbSettings& s) { s.decay = 0.5f; } },
        { "low end +10 dB on the sparkle", 6, [] (ReverbSettings& s) { s.lowEnd = 10.0f; }, [] (ReverbSettings& s) { s.lowEnd = 2.0f; },
          [] (ReverbSettings& s) { s.lowEnd = 1.0f; } },
        { "low end never below -20 dB", 3, [] (ReverbSettings& s) { s.lowEnd = -30.0f; }, [] (ReverbSettings& s) { s.lowEnd = -16.0f; },
          [] (ReverbSettings& s) { s.lowEnd = -15.0f; } },
        { "low cut below 20 Hz", 6, [] (ReverbSettings& s) { s.lowCut = 5.0f; }, [] (ReverbSettings& s) { s.lowCut = 20.0f; },
          [] (ReverbSettings& s) { s.lowCut = 40.0f; } },
        { "low end +10 dB on the shimmer", 4, [] (ReverbSettings& s) { s.lowEnd = 10.0f; }, [] (ReverbSettings& s) { s.lowEnd = 3.0f; },
          [] (ReverbSettings& s) { s.lowEnd = 2.9f; } },
        { "modulation above 1", 3, [] (ReverbSettings& s) { s.mod = 1.5f; }, [] (ReverbSettings& s) { s.mod = 1.0f; },
          [] (ReverbSettings& s) { s.mod = 0.9f; } },
        { "diffusion above 1", 3, [] (ReverbSettings& s) { s.diffusion = 1.5f; }, [] (ReverbSettings& s) { s.diffusion = 1.0f; },
          [] (ReverbSettings& s) { s.diffusion = 0.9f; } },
        // Any negative diffusion leaves the voicing its own, which diffusion 0 does not give.
        { "the voicing's own diffusion", 4, [] (ReverbSettings& s) { s.diffusion = -0.5f; },
          [] (ReverbSettings& s) { s.diffusion = -1.0f; }, [] (ReverbSettings& s) { s.diffusion = 0.0f; } },
    };
    const auto x = coreInput (24000);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto render = [&] (void (*change) (ReverbSettings&)) {
            ReverbCore core;
            core.prepare (rate, 256);
            auto s = withMix (voiced (c.voicing), 1.0f);
            change (s);
            core.setSettings (s);
            return run (core, x).left;
        };
        const auto atTheLimit = render (c.limit);
        EXPECT_EQ (render (c.beyond), atTheLimit);
        EXPECT_NE (render (c.inside), atTheLimit);
    }
}

// A value moving by less than the tolerance at each call still arrives once the steps add up: the core then
// plays as one given the final value at once.
TEST (ReverbCore, SlowDecayDriftStillArrives)
{
    ReverbCore drifted, direct;
    for (auto* core : { &drifted, &direct })
        core->prepare (rate, 256);
    auto s = withMix (voiced (3), 1.0f);
    apply (drifted, s);
    for (int step = 0; step < 100; ++step)
    {
        s.decay += 5e-5f;
        apply (drifted, s);
    }
    apply (direct, s);
    // Long enough for the late lines to come round.
    const auto x = coreInput (24000);
    const auto heard = run (drifted, x), expected = run (direct, x);
    EXPECT_EQ (heard.left, expected.left);
    EXPECT_EQ (heard.right, expected.right);
}

// A steady 600 Hz tone through the wet core, heard once the tail has built up: the pitched input (modes 0 and 2)
// sounds it an octave up after one shift; only the pitched regeneration (modes 1 and 2) shifts the shifted tail
// again, two octaves up. Nothing is pitched outside the shimmer voicing, with the shimmer off or at amount 0.
TEST (ReverbCore, ShimmerPathsFollowModeAndVoicing)
{
    struct Heard
    {
        // How far the octave and the second octave stand above their neighbourhoods 10 % either side; the octave's level.
        double octaveDb, twoOctavesDb, octaveLevelDb;
    };
    const auto hear = [] (int voicing, int mode, bool shimmerOn, float amount) {
        ReverbCore core;
        core.prepare (rate, 256);
        auto s = withMix (voiced (voicing), 1.0f);
        s.mode = mode;
        s.shimmerOn = shimmerOn;
        s.amount = amount;
        core.setSettings (s);
        const auto length = (size_t) (2 * rate);
        Stereo x { std::vector<float> (length), std::vector<float> (length) };
        for (size_t i = 0; i < length; ++i)
            x.left[i] = x.right[i] = 0.3f * (float) std::sin (2.0 * M_PI * 600.0 * (double) i / rate);
        const auto y = run (core, x);
        const std::vector<float> held (y.left.begin() + (long) (length / 2), y.left.end());
        const auto db = [&held] (double hz) { return 20.0 * std::log10 (pitchtest::componentAt (held, hz, rate) + 1e-9); };
        const auto standsOut = [&db] (double hz) { return db (hz) - std::max (db (0.9 * hz), db (1.1 * hz)); };
        return Heard { standsOut (1200.0), standsOut (2400.0), db (1200.0) };
    };

    struct Case
    {
        int voicing, mode;
        bool shimmerOn;
        float amount;
        bool octave, twoOctaves;
    };
    const Case cases[] = {
        { 4, 0, true, 0.5f, true, false },   { 4, 1, true, 0.5f, true, true },    { 4, 2, true, 0.5f, true, true },
        { 4, 2, false, 0.5f, false, false }, { 4, 2, true, 0.0f, false, false }, { 3, 2, true, 0.5f, false, false },
        { 6, 1, true, 0.5f, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "voicing " << c.voicing << " mode " << c.mode << " shimmer " << c.shimmerOn
                                         << " amount " << c.amount);
        const auto heard = hear (c.voicing, c.mode, c.shimmerOn, c.amount);
        EXPECT_EQ (heard.octaveDb > 20.0, c.octave) << heard.octaveDb;
        EXPECT_EQ (heard.twoOctavesDb > 20.0, c.twoOctaves) << heard.twoOctavesDb;
    }

    // Both paths sound the octave louder than either alone; the pitched input alone follows the amount linearly.
    const double both = hear (4, 2, true, 0.5f).octaveLevelDb;
    EXPECT_GT (both, hear (4, 0, true, 0.5f).octaveLevelDb + 1.5);
    EXPECT_GT (both, hear (4, 1, true, 0.5f).octaveLevelDb + 1.5);
    EXPECT_NEAR (hear (4, 0, true, 0.5f).octaveLevelDb - hear (4, 0, true, 0.25f).octaveLevelDb, 20.0 * std::log10 (2.0), 0.2);
}

// The pitched input sounds at both intervals: a steady 600 Hz tone comes out of the shimmer an octave up and a
// fifth down too, each standing well above its neighbourhood. (With the shimmer off nothing pitched sounds, so
// where its voices stand then shows in no output.)
TEST (ReverbCore, ShimmerIntervalsReachThePitchedInput)
{
    constexpr double toneHz = 600.0;
    ReverbCore core;
    core.prepare (rate, 256);
    auto s = withMix (voiced (4), 1.0f);
    s.mode = 0;
    s.shift1 = 12.0f;
    s.shift2 = -7.0f;
    s.shift2On = true;
    core.setSettings (s);
    Stereo x { std::vector<float> ((size_t) rate), std::vector<float> ((size_t) rate) };
    for (size_t i = 0; i < x.left.size(); ++i)
        x.left[i] = x.right[i] = 0.3f * (float) std::sin (2.0 * M_PI * toneHz * (double) i / rate);
    const auto y = run (core, x);
    const std::vector<float> held (y.left.begin() + (long) (rate / 2), y.left.end());
    for (const double hz : { 2.0 * toneHz, toneHz * std::pow (2.0, -7.0 / 12.0) })
    {
        SCOPED_TRACE (hz);
        const double level = pitchtest::componentAt (held, hz, rate);
        EXPECT_GT (level, 10.0 * pitchtest::componentAt (held, 0.9 * hz, rate));
        EXPECT_GT (level, 10.0 * pitchtest::componentAt (held, 1.1 * hz, rate));
    }
}

// Wet only, an impulse after the dry ramp is heard 1.5 s later and not before, at every rate and at the smallest
// and the largest buffer: the pre-delay's ring holds the whole 1.5 s.
TEST (ReverbCore, PreDelayOf1500msFitsAtEveryRate)
{
    ReverbCore core;
    auto wetDelayed = withMix (voiced (3), 1.0f);
    wetDelayed.preDelay = 1500.0f;
    for (const double sampleRate : { 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
        for (const int maxBlock : { 16, 4096 })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, blocks of " << maxBlock);
            core.prepare (sampleRate, maxBlock);
            core.setSettings (wetDelayed);
            const auto impulse = (size_t) std::lround (0.0625 * sampleRate);
            const auto heard = impulse + (size_t) std::lround (1.5 * sampleRate);
            const auto length = heard + (size_t) std::lround (0.05 * sampleRate);
            Stereo x { std::vector<float> (length, 0.0f), std::vector<float> (length, 0.0f) };
            x.left[impulse] = x.right[impulse] = 1.0f;
            const auto y = run (core, x, maxBlock);
            for (size_t i = impulse; i < heard; ++i)
                ASSERT_EQ (y.left[i], 0.0f) << i;
            float later = 0.0f;
            for (size_t i = heard; i < length; ++i)
                later = std::max (later, std::abs (y.left[i]));
            EXPECT_GT (later, 1e-3f);
        }
}

// After a reset a silent input gives exact silence on every path, the pitched regeneration's filters
// included.
TEST (ReverbCore, ResetReturnsEveryPathToSilence)
{
    for (const int voicing : { 3, 4, 6 })
    {
        SCOPED_TRACE (voicing);
        ReverbCore core;
        core.prepare (rate, 256);
        auto loudest = withMix (voiced (voicing), 1.0f);
        loudest.amount = 1.0f;
        core.setSettings (loudest);
        run (core, coreInput (24000));
        core.reset();
        const auto y = run (core, Stereo { std::vector<float> (24000, 0.0f), std::vector<float> (24000, 0.0f) });
        for (size_t i = 0; i < y.left.size(); ++i)
        {
            ASSERT_EQ (y.left[i], 0.0f) << i;
            ASSERT_EQ (y.right[i], 0.0f) << i;
        }
    }
}

// Calls longer than the prepared block are taken in pieces of it: without the regeneration loop, whose lag
// is the piece, nothing depends on how the calls are cut.
TEST (ReverbCore, LongCallsPlayAsPreparedBlocks)
{
    const auto x = coreInput (9000);
    for (const int voicing : { 3, 6 })
    {
        SCOPED_TRACE (voicing);
        ReverbCore pieces, whole;
        for (auto* core : { &pieces, &whole })
        {
            core->prepare (rate, 512);
            core->setSettings (withMix (voiced (voicing), 0.6f));
        }
        const auto expected = run (pieces, x, 512);
        const auto actual = run (whole, x, 3000);
        EXPECT_EQ (actual.left, expected.left);
        EXPECT_EQ (actual.right, expected.right);
    }
}
