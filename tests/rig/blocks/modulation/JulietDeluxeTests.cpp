#include "rig/blocks/modulation/JulietDeluxe.h"
#include "tests/rig/blocks/DelayTrack.h"
#include "tests/rig/blocks/TailTypes.h"
#include "tests/rig/blocks/modulation/ModulationMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using tailtest::set;

namespace
{
std::unique_ptr<rig::FxBlock> makeVibe (double rate = 48000.0)
{
    auto block = tailtest::makeBlock ("mod_juliet", rate);
    set (*block, "drift", 0);
    return block;
}

float julietInput (int i)
{
    return 0.5f * (float) std::sin (i * 0.37) * (float) std::cos (i * 0.011);
}

constexpr double vibeRate = 48000.0, vibeToneHz = 500.0;
constexpr int tonePeriod = 96, hop = 48;

// At "depth" 60 and "lag" 30 the delay swings by 0.6 x 0.9 x 6.45 ms around 6.45 ms.
constexpr double centre = 6.45e-3 * vibeRate, swing = 0.6 * 0.9 * centre;

/** The vibe at "depth" 60 and "lag" 30, the delayed path alone. */
std::unique_ptr<rig::FxBlock> makeToneVibe (float depth, float wave, float rateHz, float drift)
{
    auto block = makeVibe();
    set (*block, "depth", depth);
    set (*block, "lag", 30);
    set (*block, "dcv", 100);
    set (*block, "wave", wave);
    set (*block, "rate", rateHz);
    set (*block, "drift", drift);
    return block;
}

/** The 500 Hz tone from its sample `from` on, `length` long, through `block` in buffers of `blockSize` at `bpm`. */
juce::AudioBuffer<float> toneFrom (rig::FxBlock& block, int from, int length, int blockSize = 256, double bpm = 120.0)
{
    const auto tone = blocktest::stereoTone (vibeToneHz, 0.1f);
    return tailtest::run (block, length, [&] (int i) { return tone (from + i); }, blockSize, { vibeRate, bpm });
}

juce::AudioBuffer<float> vibeOnATone (float depth, float wave, float rateHz, float drift, int length)
{
    auto block = makeToneVibe (depth, wave, rateHz, drift);
    return toneFrom (*block, 0, length);
}

/** An impulse of 0.5 read `delay` samples back, between samples as the four-point Catmull-Rom reads it, then
    saturated and darkened as `modtest::colouredImpulse`: the delayed path's output from the impulse's sample on. */
std::vector<float> readImpulse (double rate, double delay, double firstHz, double secondHz, int length)
{
    rig::Biquad first, second;
    first.setCoefficients (rig::cookbook::lowPass (rate, firstHz, 0.6));
    second.setCoefficients (rig::cookbook::lowPass (rate, secondHz, 0.6));
    std::vector<float> out ((size_t) length);
    for (int n = 0; n < length; ++n)
    {
        // Read at n - delay: the impulse is the neighbour 1 - floor(n - delay) of a, b, c, d.
        const double position = n - delay;
        const double t = position - std::floor (position);
        const double weights[] = { t * (-0.5 + t * (1.0 - 0.5 * t)), 1.0 + t * t * (-2.5 + 1.5 * t),
                                   t * (0.5 + t * (2.0 - 1.5 * t)), t * t * (-0.5 + 0.5 * t) };
        const int which = 1 - (int) std::floor (position);
        const float read = which >= 0 && which < 4 ? 0.5f * (float) weights[which] : 0.0f;
        out[(size_t) n] = second.process (first.process (1.25f * std::tanh (0.8f * read)));
    }
    return out;
}
} // namespace

// The modulator's rate is "rate", or a beat division of the tempo; the tempo of each buffer counts.
TEST (JulietDeluxe, SyncDivisionsFollowTheTempo)
{
    struct Case
    {
        const char* name;
        float sync;
        double bpm;
        double expectedHz;
    };
    const Case cases[] = {
        { "free uses rate", 0, 120, 1.25 },
        { "below 0 uses rate", -1, 120, 1.25 },
        { "1/4 at 120", 1, 120, 2 },
        { "1/4 triplet at 120", 2, 120, 3 },
        { "1/8 at 120", 3, 120, 4 },
        { "4 acts as 3", 4, 120, 4 },
        { "2.5 rounds up to 3", 2.5f, 120, 4 },
        { "1.4 rounds to 1", 1.4f, 120, 2 },
        { "tempo change: 1/4 at 90", 1, 90, 1.5 },
    };
    // Read from the delay's swing on a tone, the tempo given buffer by buffer and changed between the cases.
    auto block = makeToneVibe (60, 0, 1.25f, 0);
    int played = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        set (*block, "sync", c.sync);
        const int length = (int) (2.5 * vibeRate);
        const auto out = toneFrom (*block, played, length, 64, c.bpm);
        played += length;
        const auto track = blocktest::delayTrack (out, 0, vibeToneHz, vibeRate, (int) (0.2 * vibeRate), hop);
        EXPECT_NEAR (blocktest::trackRateHz (track, vibeRate), c.expectedHz, 0.01 * c.expectedHz);
    }
}

// The ramp moves once per buffer by its share of 1.5 s, turns back from where it stands and stops at its ends;
// the rate glides with it from "rate" to "rate2". The delay's swing on a tone follows a modulator run so.
TEST (JulietDeluxe, RampGlidesBetweenTheTwoRates)
{
    auto block = makeToneVibe (60, 0, 1, 0);
    set (*block, "rate2", 7);
    struct Stretch
    {
        bool ramp;
        int buffers;
    };
    // Up a good way, back a part of it, then up to the top and beyond.
    const Stretch stretches[] = { { true, 600 }, { false, 300 }, { true, 1000 } };
    juce::AudioBuffer<float> out (2, 1900 * 64);
    std::vector<double> expected;
    rig::Lfo reference;
    float level = 0.0f;
    int played = 0;
    for (const auto& stretch : stretches)
    {
        set (*block, "ramp", stretch.ramp ? 1.0f : 0.0f);
        const auto part = toneFrom (*block, played, 64 * stretch.buffers, 64);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, played, part, ch, 0, part.getNumSamples());
        played += part.getNumSamples();
        for (int b = 0; b < stretch.buffers; ++b)
        {
            const float step = (float) (64 / (1.5 * vibeRate));
            level = stretch.ramp ? std::min (1.0f, level + step) : std::max (0.0f, level - step);
            reference.setIncrement ((1.0 + level * 6.0) / vibeRate);
            for (int n = 0; n < 64; ++n)
                expected.push_back (swing * reference.next (rig::Lfo::sine));
        }
    }
    EXPECT_EQ (level, 1.0f);
    const auto still = vibeOnATone (0, 0, 1, 0, out.getNumSamples());
    const int from = (int) (0.05 * vibeRate);
    const auto track = blocktest::trackDifference (
        blocktest::delayTrack (out, 0, vibeToneHz, vibeRate, from, hop, centre + expected[(size_t) (from + tonePeriod)]),
        blocktest::delayTrack (still, 0, vibeToneHz, vibeRate, from, hop, centre));
    for (const auto& r : track)
        ASSERT_NEAR (r.samples, expected[(size_t) r.at], 1.0) << r.at;
}

// With no swing the delayed path is one fixed delay of the centre D0, saturated and darkened; "dcv" blends
// it with the dry signal, from dry alone to the delayed path alone.
TEST (JulietDeluxe, FixedDelayAndTheDryChorusVibratoBlend)
{
    struct Case
    {
        const char* name;
        float lag, dcv;
        int delay;
        float dry, wet;
    };
    const Case cases[] = {
        { "lag 0: 1.5 ms, delayed path only", 0, 100, 72, 0.0f, 1.0f },
        { "lag 100: 18 ms, delayed path only", 100, 100, 864, 0.0f, 1.0f },
        { "dcv 0: dry only", 0, 0, 72, 1.0f, 0.0f },
        { "dcv 25", 0, 25, 72, 0.85f, 0.35f },
        { "dcv 50: equal parts", 0, 50, 72, 0.7f, 0.7f },
        { "dcv 75", 0, 75, 72, 0.35f, 0.85f },
    };
    const auto response = modtest::colouredImpulse (48000.0, 0.5f, 7500.0, 9375.0, 2000);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto block = makeVibe();
        set (*block, "depth", 0);
        set (*block, "lag", c.lag);
        set (*block, "dcv", c.dcv);
        const auto out = tailtest::run (*block, 3000, tailtest::impulse (0.5f, 0.5f));
        auto wetPart = out;
        for (int ch = 0; ch < 2; ++ch)
        {
            // Take the dry part off; what is left must be the coloured copy.
            wetPart.setSample (ch, 0, out.getSample (ch, 0) - c.dry * 0.5f);
            modtest::expectResponseAt (wetPart, ch, c.delay, response, c.wet);
        }
    }

    // dcv 0 gives the input back bit for bit, whatever the modulation does.
    auto block = makeVibe();
    set (*block, "dcv", 0);
    set (*block, "depth", 100);
    set (*block, "drift", 100);
    const auto out = tailtest::run (*block, 9600, [] (int i) { return std::pair<float, float> { julietInput (i), julietInput (i + 7) }; });
    for (int n = 0; n < 9600; ++n)
    {
        ASSERT_EQ (out.getSample (0, n), julietInput (n));
        ASSERT_EQ (out.getSample (1, n), julietInput (n + 7));
    }
}

// The delayed path's impulse response at no swing and "lag" 0 (1.5 ms) shows both low-passes' corners.
TEST (JulietDeluxe, LowPassCornersFollowTheRate)
{
    struct Case
    {
        double rate, firstHz, secondHz;
    };
    // 0.49 x rate lowers the second corner below about 19.1 kHz and the first below about 15.3 kHz.
    const Case cases[] = { { 44100, 7500, 9375 }, { 48000, 7500, 9375 }, { 96000, 7500, 9375 },
                           { 16000, 7500, 7840 }, { 12000, 5880, 5880 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        auto block = makeVibe (c.rate);
        set (*block, "depth", 0);
        set (*block, "lag", 0);
        set (*block, "dcv", 100);
        const int length = (int) (0.04 * c.rate);
        const auto out = tailtest::run (*block, length, tailtest::impulse (0.5f, 0.5f));
        const auto response = readImpulse (c.rate, 0.0015 * c.rate, c.firstHz, c.secondHz, length);
        for (int ch = 0; ch < 2; ++ch)
            modtest::expectResponseAt (out, ch, 0, response, 1.0f);
    }
}

// Measured on the output: at depth 100 and lag 30 the delay swings by 278.6 samples around 309.6 at 0.8 Hz,
// a Doppler shift of +-2.9 % on a 1 kHz tone; the right channel's swing leads the left's by a quarter cycle.
TEST (JulietDeluxe, VibratoSwingsTheFrequencyAndTheRightChannelLeads)
{
    constexpr double rate = 48000.0, vibeToneHz = 1000.0, modHz = 0.8;
    auto block = makeVibe();
    set (*block, "depth", 100);
    set (*block, "lag", 30);
    set (*block, "rate", (float) modHz);
    set (*block, "dcv", 100);
    const int length = (int) (3.0 * rate);
    const auto out = tailtest::run (*block, length, [] (int i) {
        const auto x = 0.5f * (float) std::sin (2.0 * M_PI * vibeToneHz * i / rate);
        return std::pair<float, float> { x, x };
    });

    std::array<std::complex<double>, 2> swingPhasor;
    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE (ch);
        double lowest = 1e9, highest = 0.0;
        // Two whole modulation cycles, once the ring holds signal.
        for (const auto& r : modtest::zeroCrossingFrequencies (out, ch, (int) (0.05 * rate), rate))
        {
            if (r.seconds > 0.05 + 2.0 / modHz)
                break;
            lowest = std::min (lowest, r.hertz);
            highest = std::max (highest, r.hertz);
            swingPhasor[(size_t) ch] += (r.hertz - vibeToneHz) * std::polar (1.0, -2.0 * M_PI * modHz * r.seconds);
        }
        EXPECT_NEAR (lowest, 970.8, 1.0);
        EXPECT_NEAR (highest, 1029.2, 1.0);
    }
    const double leadCycles = std::arg (swingPhasor[1] / swingPhasor[0]) / (2.0 * M_PI);
    EXPECT_NEAR (leadCycles, 0.25, 0.01);
}

// In mono only the left path runs: the right modulator and ring wait where they stood, so back in stereo the
// right side plays on as if the mono stretch had not been; the left side moved on through it.
TEST (JulietDeluxe, MonoLeavesTheRightPathAlone)
{
    const auto signal = [] (int i) { return std::pair<float, float> { julietInput (i), julietInput (i + 3) }; };
    const auto skipping = [&] (int skipFrom) { return [=] (int i) { return signal (i < skipFrom ? i : i + 1000); }; };

    auto paused = makeVibe();
    tailtest::run (*paused, 1000, signal);
    set (*paused, "canais", 0);
    tailtest::run (*paused, 1000, [&] (int i) { return signal (1000 + i); });
    set (*paused, "canais", 1);
    const auto after = tailtest::run (*paused, 2000, [&] (int i) { return signal (2000 + i); });

    auto straight = makeVibe();
    const auto through = tailtest::run (*straight, 3000, skipping (1000));
    bool leftMoved = false;
    for (int n = 0; n < 2000; ++n)
    {
        ASSERT_EQ (after.getSample (1, n), through.getSample (1, 1000 + n)) << n;
        leftMoved = leftMoved || after.getSample (0, n) != through.getSample (0, 1000 + n);
    }
    EXPECT_TRUE (leftMoved);
}

// "wave" picks the modulator's shape, and the wet path's delay draws it: centre + swing x the shape, the right
// channel a quarter cycle ahead. Each choice is checked against a generator of its own shape, so a swapped or
// ignored choice misses by tens of samples.
TEST (JulietDeluxe, WaveShapesTheDelaySwing)
{
    struct Case
    {
        const char* name;
        float wave;
        int shape;
    };
    const Case cases[] = {
        { "Seno", 0, rig::Lfo::sine },
        { "Triangulo", 1, rig::Lfo::triangle },
        { "Aleatoria", 2, rig::Lfo::smoothRandom },
        { "beyond the list: random", 4, rig::Lfo::smoothRandom },
    };
    constexpr int length = (int) (3.1 * vibeRate), from = (int) (0.05 * vibeRate);
    const auto still = vibeOnATone (0, 0, 1, 0, length);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto out = vibeOnATone (60, c.wave, 1, 0, length);
        for (int ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE (ch);
            rig::Lfo reference;
            reference.setIncrement (1.0 / vibeRate);
            reference.setPhase (ch == 0 ? 0.0 : 0.25);
            std::vector<double> expected ((size_t) length);
            for (auto& v : expected)
                v = swing * reference.next (c.shape);

            // The first reading stands one tone period into its window.
            const double first = centre + expected[(size_t) (from + tonePeriod)];
            const auto track = blocktest::trackDifference (blocktest::delayTrack (out, ch, vibeToneHz, vibeRate, from, hop, first),
                                                           blocktest::delayTrack (still, ch, vibeToneHz, vibeRate, from, hop, centre));
            for (const auto& r : track)
                ASSERT_NEAR (r.samples, expected[(size_t) r.at], 1.0) << r.at;
        }
    }
}

// "drift" wanders the rate by up to 45 % on a random curve that takes a new goal every 14.3 s from rest, so the
// wander shows from the second goal on. The rate read from the output follows a reference drift curve.
TEST (JulietDeluxe, DriftWandersTheRate)
{
    constexpr double baseHz = 2.0, fromSeconds = 20.0, toSeconds = 28.5;
    for (const float drift : { 0.0f, 50.0f, 100.0f })
    {
        SCOPED_TRACE (drift);
        rig::Lfo wander;
        wander.seedRandom (0x3db841ecu);
        wander.setIncrement (0.07 / vibeRate);
        double cycles = 0.0;
        for (int n = 0; n < (int) (toSeconds * vibeRate); ++n)
        {
            const double hz = baseHz * (1.0 + 0.45 * drift / 100.0 * wander.next (rig::Lfo::smoothRandom));
            if (n >= (int) (fromSeconds * vibeRate))
                cycles += hz / vibeRate;
        }
        const double expectedHz = cycles / (toSeconds - fromSeconds);
        if (drift == 100.0f)
        {
            EXPECT_LT (expectedHz, 0.9 * baseHz);
        }

        const auto out = vibeOnATone (60, 0, (float) baseHz, drift, (int) (toSeconds * vibeRate));
        const auto track = blocktest::delayTrack (out, 0, vibeToneHz, vibeRate, (int) (fromSeconds * vibeRate), hop, centre);
        EXPECT_NEAR (blocktest::trackRateHz (track, vibeRate), expectedHz, 0.01 * expectedHz);
    }
}
