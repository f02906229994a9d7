#include "tests/rig/blocks/TailTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

using tailtest::constant;
using tailtest::set;

namespace
{
constexpr int rampSamples = 1440; // floor (0.03 x 48000)

double toDb (double gain)
{
    return 20.0 * std::log10 (gain);
}

const char* const tremolos[] = { "mod_basictrem", "mod_monolith" };
} // namespace

// Once the fade-in is over, "volume" alone sets the level: 2.4 dB a step, unity at 5.
TEST (Tremolo, VolumeKnobLaw)
{
    struct Case
    {
        float volume;
        double expectedDb;
    };
    const Case cases[] = { { 0, -12 }, { 2.5f, -6 }, { 5, 0 }, { 10, 12 } };
    for (const auto* id : tremolos)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (id) + " volume " + juce::String (c.volume));
            auto block = tailtest::makeBlock (id);
            set (*block, "depth", 0);
            set (*block, "volume", c.volume);
            const auto out = tailtest::run (*block, 2048, constant (0.5f));
            const float gain = out.getSample (0, 2047) / 0.5f;
            EXPECT_NEAR (toDb (gain), c.expectedDb, 1e-4);
            if (c.volume == 5)
            {
                EXPECT_EQ (gain, 1.0f);
            }
        }
}

// A new block fades in from silence over 30 ms; a change ramps linearly from wherever the level stands; a
// later prepare keeps the level.
TEST (Tremolo, LevelRampsLinearlyFromWhereItStands)
{
    for (const auto* id : tremolos)
    {
        SCOPED_TRACE (id);
        auto block = tailtest::makeBlock (id);
        set (*block, "depth", 0);
        const auto fadeIn = tailtest::run (*block, rampSamples / 2, constant (1.0f), 240);
        for (int n = 0; n < rampSamples / 2; ++n)
            ASSERT_NEAR (fadeIn.getSample (0, n), (n + 1) / (float) rampSamples, 1e-5f) << n;

        set (*block, "volume", 10);
        const float loud = std::pow (10.0f, 12.0f / 20.0f);
        const auto change = tailtest::run (*block, 2 * rampSamples, constant (1.0f), 240);
        for (int n = 0; n < 2 * rampSamples; ++n)
        {
            const float expected = n < rampSamples ? 0.5f + (n + 1) * (loud - 0.5f) / rampSamples : loud;
            ASSERT_NEAR (change.getSample (0, n), expected, 1e-4f) << n;
        }

        block->prepare (48000.0, 512);
        EXPECT_NEAR (tailtest::run (*block, 1, constant (1.0f)).getSample (0, 0), loud, 1e-5f);
    }
}

namespace tremolocurve
{
constexpr double rate = 48000.0;

/** The random shape's walk: a new value in [-1, 1) from the 32-bit generator at each new cycle. */
struct RandomWalk
{
    std::uint32_t seed;
    double previous = 0.0, current = 0.0;

    void step()
    {
        previous = current;
        seed = seed * 1664525u + 1013904223u;
        current = (double) (seed >> 8) * std::ldexp (1.0, -23) - 1.0;
    }
};

enum Shape
{
    sine,
    softSquare,
    rampDown,
    lumps,
    smoothRandom,
};

/** The wave at phase `phi` (in cycles), from its written curve. */
double wave (Shape shape, double phi, const RandomWalk& walk)
{
    const double s = std::sin (2.0 * M_PI * phi);
    switch (shape)
    {
        case softSquare: return std::tanh (6.0 * s) * 1.0035;
        case rampDown: return -(phi < 0.94 ? 2.0 * phi / 0.94 - 1.0 : 1.0 - 2.0 * (0.5 - 0.5 * std::cos (M_PI * (phi - 0.94) / 0.06)));
        case lumps: return phi < 0.5 ? 2.0 * std::abs (s) - 1.0 : 1.2 * std::abs (s) - 0.6;
        case smoothRandom: return walk.previous + (walk.current - walk.previous) * (0.5 - 0.5 * std::cos (M_PI * phi));
        case sine: break;
    }
    return s;
}

/** The gain a tremolo at `depth` (0 to 1) puts on each sample: 1 at the top of the wave, 1 - depth at the bottom,
    the wave at `hz` from phase `start`. */
std::vector<double> gains (Shape shape, double hz, double depth, int length, double start = 0.0, std::uint32_t seed = 12345)
{
    std::vector<double> out ((size_t) length);
    RandomWalk walk { seed };
    double phase = start;
    for (auto& g : out)
    {
        g = 1.0 - depth * (0.5 - 0.5 * wave (shape, phase, walk));
        phase += hz / rate;
        if (phase >= 1.0)
        {
            phase -= 1.0;
            walk.step();
        }
    }
    return out;
}

/** The swing measured on a channel of a steady input of 1: its top, its bottom and its rate from the falling
    crossings of the level halfway between. */
struct Swing
{
    double top, bottom, hz;
};

Swing measure (const juce::AudioBuffer<float>& out, int channel, int from)
{
    const auto* x = out.getReadPointer (channel);
    const auto [lowest, highest] = std::minmax_element (x + from, x + out.getNumSamples());
    const double middle = 0.5 * (*lowest + *highest);
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (int n = from + 1; n < out.getNumSamples(); ++n)
        if (x[n - 1] >= middle && x[n] < middle)
        {
            last = (n - 1) + (x[n - 1] - middle) / (x[n - 1] - x[n]);
            first = first < 0.0 ? last : first;
            ++crossings;
        }
    return { *highest, *lowest, crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0 };
}
} // namespace tremolocurve

// "depth" sets how far the gain falls at the bottom of the wave and "rate" how often it swings.
TEST (Tremolo, DepthAndRateSetTheSwing)
{
    struct Case
    {
        const char* id;
        float rate, depth;
    };
    const Case cases[] = {
        { "mod_basictrem", 4, 60 },  { "mod_basictrem", 12, 100 }, { "mod_basictrem", 0.5f, 25 },
        { "mod_monolith", 0.3f, 80 }, { "mod_monolith", 15, 35 },  { "mod_monolith", 4, 5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " rate " + juce::String (c.rate) + " depth " + juce::String (c.depth));
        auto block = tailtest::makeBlock (c.id);
        set (*block, "rate", c.rate);
        set (*block, "depth", c.depth);
        // Two whole cycles after the fade-in.
        const int length = rampSamples + (int) (2.2 * tremolocurve::rate / c.rate);
        const auto swing = tremolocurve::measure (tailtest::run (*block, length, constant (1.0f)), 0, rampSamples);
        EXPECT_NEAR (swing.top, 1.0, 1e-4);
        EXPECT_NEAR (swing.bottom, 1.0 - c.depth / 100.0, 1e-4);
        EXPECT_NEAR (swing.hz, c.rate, 1e-3 * c.rate);
    }
}

// Each "shape" choice swings the gain along its wave (values above the list act as its last entry), sample by
// sample; in stereo the random shape walks its own values on the right.
TEST (Tremolo, EachShapeSwingsAlongItsWave)
{
    using tremolocurve::Shape;
    struct Case
    {
        const char* id;
        float shape;
        Shape expected;
        std::uint32_t rightSeed;
    };
    const Case cases[] = {
        { "mod_basictrem", 0, Shape::sine, 12345 },          { "mod_basictrem", 1, Shape::softSquare, 12345 },
        { "mod_basictrem", 2, Shape::smoothRandom, 0x538453d8 }, { "mod_basictrem", 3, Shape::smoothRandom, 0x538453d8 },
        { "mod_monolith", 0, Shape::sine, 12345 },           { "mod_monolith", 1, Shape::softSquare, 12345 },
        { "mod_monolith", 2, Shape::rampDown, 12345 },       { "mod_monolith", 3, Shape::lumps, 12345 },
        { "mod_monolith", 4, Shape::smoothRandom, 0xcc623a9c }, { "mod_monolith", 7, Shape::smoothRandom, 0xcc623a9c },
    };
    constexpr float depth = 0.7f, hz = 5.0f;
    constexpr int length = 48000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " shape " + juce::String (c.shape));
        auto block = tailtest::makeBlock (c.id);
        set (*block, "canais", 1);
        set (*block, "shape", c.shape);
        set (*block, "depth", 100 * depth);
        set (*block, "rate", hz);
        const auto out = tailtest::run (*block, length, constant (1.0f), 100);
        const std::vector<double> expected[] = { tremolocurve::gains (c.expected, hz, depth, length),
                                                 tremolocurve::gains (c.expected, hz, depth, length, 0.0, c.rightSeed) };
        for (int ch = 0; ch < 2; ++ch)
            for (int n = rampSamples; n < length; ++n)
                ASSERT_NEAR (out.getSample (ch, n), expected[ch][(size_t) n], 1e-5) << "channel " << ch << " sample " << n;
    }

    // At full depth the sine's trough is silence.
    auto block = tailtest::makeBlock ("mod_basictrem");
    set (*block, "depth", 100);
    EXPECT_LT (tremolocurve::measure (tailtest::run (*block, 48000, constant (1.0f)), 0, rampSamples).bottom, 1e-4);
}

// With a division chosen the harmonic tremolo swings once per that many beats of the tempo, whatever "rate" says.
TEST (Tremolo, HarmonicDivisionsFollowTheTempo)
{
    struct Case
    {
        const char* name;
        float div;
        double bpm;
        double expectedHz;
    };
    const Case cases[] = {
        { "free uses rate", 0, 120, 7 },     { "1/4", 1, 120, 2 }, { "triplet", 2, 120, 3 },
        { "1/8", 3, 120, 4 },                { "1/16", 4, 120, 8 }, { "above 4 acts as 4", 6, 120, 8 },
        { "tempo change: 1/16 at 90", 4, 90, 6 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto block = tailtest::makeBlock ("mod_monolith");
        set (*block, "rate", 7);
        set (*block, "depth", 100);
        set (*block, "div", c.div);
        const int length = rampSamples + (int) (3.2 * tremolocurve::rate / c.expectedHz);
        const auto out = tailtest::run (*block, length, constant (1.0f), 256, { tremolocurve::rate, c.bpm });
        EXPECT_NEAR (tremolocurve::measure (out, 0, rampSamples).hz, c.expectedHz, 1e-3 * c.expectedHz);
    }
}

// "spread" starts the right side's wave spread x half a cycle after the left's; in mono both sides swing as one.
TEST (Tremolo, SpreadOffsetsTheRightChannel)
{
    constexpr float hz = 3.0f;
    constexpr int length = 24000;
    for (const auto* id : tremolos)
    {
        for (const float spread : { 100.0f, 50.0f, 0.0f })
        {
            SCOPED_TRACE (juce::String (id) + " spread " + juce::String (spread));
            auto block = tailtest::makeBlock (id);
            set (*block, "canais", 1);
            set (*block, "spread", spread);
            set (*block, "depth", 100);
            set (*block, "rate", hz);
            const auto out = tailtest::run (*block, length, constant (1.0f), 100);
            const auto right = tremolocurve::gains (tremolocurve::sine, hz, 1.0, length, spread / 200.0);
            for (int n = rampSamples; n < length; ++n)
                ASSERT_NEAR (out.getSample (1, n), right[(size_t) n], 1e-5) << n;
        }

        SCOPED_TRACE (juce::String (id) + " mono");
        auto block = tailtest::makeBlock (id);
        set (*block, "canais", 0);
        set (*block, "spread", 100);
        set (*block, "depth", 100);
        const auto out = tailtest::run (*block, length, constant (1.0f));
        for (int n = 0; n < length; ++n)
            ASSERT_EQ (out.getSample (1, n), out.getSample (0, n)) << n;
    }
}

// Harmonic mode splits at 650 Hz with a one-pole low-pass, low = x + a (low - x), a = exp(-2 pi 650 / rate), and
// high = x - low: at depth 0 the bands add back to the input; otherwise the low band takes the gain 1 - depth m
// and the high band 1 - depth (1 - m), m being 0 at the top of the wave and 1 at the bottom. So at full depth the
// top passes the low band alone, the bottom the high band alone, and halfway both at half.
TEST (Tremolo, HarmonicModeSwingsTheBandsInOppositePhase)
{
    const auto tone = [] (double hz) {
        return [=] (int i) {
            const auto x = 0.5f * (float) std::sin (2.0 * M_PI * hz * i / tremolocurve::rate);
            return std::pair<float, float> { x, x };
        };
    };

    auto flat = tailtest::makeBlock ("mod_monolith");
    set (*flat, "mode", 1);
    set (*flat, "depth", 0);
    const auto out = tailtest::run (*flat, 9600, tone (440));
    for (int n = rampSamples; n < 9600; ++n)
        ASSERT_NEAR (out.getSample (0, n), tone (440) (n).first, 1e-6f) << n;

    // A 1 Hz sine from phase 0: its top falls at 0.25 s, its bottom at 0.75 s, its middle at 0.5 s. The tones
    // make whole cycles in the 10 ms read there.
    const double a = std::exp (-2.0 * M_PI * 650.0 / tremolocurve::rate);
    const auto lowBand = [a] (double hz) {
        const auto z = std::polar (1.0, -2.0 * M_PI * hz / tremolocurve::rate);
        return (1.0 - a) / (1.0 - a * z);
    };
    struct Case
    {
        double hz;
        float depth;
        double seconds, m;
    };
    const Case cases[] = {
        { 100, 100, 0.25, 0 }, { 100, 100, 0.75, 1 }, { 100, 100, 0.5, 0.5 }, { 4800, 100, 0.25, 0 },
        { 4800, 100, 0.75, 1 }, { 4800, 50, 0.25, 0 }, { 600, 50, 0.75, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.hz) + " Hz, depth " + juce::String (c.depth) + " at " + juce::String (c.seconds) + " s");
        auto block = tailtest::makeBlock ("mod_monolith");
        set (*block, "mode", 1);
        set (*block, "depth", c.depth);
        set (*block, "rate", 1);
        const auto swung = tailtest::run (*block, (int) (0.8 * tremolocurve::rate), tone (c.hz));
        const double depth = c.depth / 100.0;
        const auto low = lowBand (c.hz);
        const double expected = 0.5 / std::sqrt (2.0) * std::abs ((1.0 - depth * c.m) * low + (1.0 - depth * (1.0 - c.m)) * (1.0 - low));
        EXPECT_NEAR (swung.getRMSLevel (0, (int) (c.seconds * tremolocurve::rate) - 240, 480), expected, 0.01 * expected + 1e-4);
    }
}
