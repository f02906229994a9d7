#include "rig/blocks/modulation/Tremolo.h"
#include "tests/rig/blocks/TailTypes.h"

#include <gtest/gtest.h>

#include <cmath>

using tailtest::constant;
using tailtest::set;

namespace
{
const rig::Tremolo& tremOf (const rig::FxBlock& block)
{
    return dynamic_cast<const rig::Tremolo&> (block);
}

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

// Each "shape" choice picks its generator shape (values above the list act as its last entry), and the gain
// runs from 1 at the top of the wave to 1 - depth at the bottom.
TEST (Tremolo, ShapeChoicesAndDepth)
{
    struct Case
    {
        const char* id;
        float shape;
        int lfoShape;
    };
    const Case cases[] = {
        { "mod_basictrem", 0, rig::Lfo::sine },        { "mod_basictrem", 1, rig::Lfo::softSquare },
        { "mod_basictrem", 2, rig::Lfo::smoothRandom }, { "mod_basictrem", 3, rig::Lfo::smoothRandom },
        { "mod_monolith", 0, rig::Lfo::sine },         { "mod_monolith", 1, rig::Lfo::softSquare },
        { "mod_monolith", 2, rig::Lfo::rampDown },     { "mod_monolith", 3, rig::Lfo::lumps },
        { "mod_monolith", 4, rig::Lfo::smoothRandom },
    };
    constexpr float depth = 0.7f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " shape " + juce::String (c.shape));
        auto block = tailtest::makeBlock (c.id);
        set (*block, "shape", c.shape);
        set (*block, "depth", 100 * depth);
        set (*block, "rate", 5);
        const int length = 48000;
        const auto out = tailtest::run (*block, length, constant (1.0f));

        rig::Lfo reference;
        reference.increment = 5.0 / 48000.0;
        for (int n = 0; n < length; ++n)
        {
            const float v = reference.next (c.lfoShape);
            if (n >= rampSamples)
            {
                ASSERT_NEAR (out.getSample (0, n), 1.0f - depth * (0.5f - 0.5f * v), 1e-5f) << n;
            }
        }
    }

    // At full depth the sine's trough is silence.
    auto block = tailtest::makeBlock ("mod_basictrem");
    set (*block, "depth", 100);
    const auto out = tailtest::run (*block, 48000, constant (1.0f));
    float lowest = 1.0f;
    for (int n = rampSamples; n < 48000; ++n)
        lowest = std::min (lowest, out.getSample (0, n));
    EXPECT_LT (lowest, 1e-4f);
}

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
    auto block = tailtest::makeBlock ("mod_monolith");
    set (*block, "rate", 7);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        set (*block, "div", c.div);
        tailtest::run (*block, 64, constant (0.0f), 64, { 48000.0, c.bpm });
        EXPECT_NEAR (tremOf (*block).generator (0).increment * 48000.0, c.expectedHz, 1e-9);
    }
}

// The right generator starts each buffer "spread" x half a cycle after the left; in mono it stands still.
TEST (Tremolo, SpreadOffsetsTheRightChannel)
{
    for (const auto* id : tremolos)
    {
        struct Case
        {
            float spread;
            double offsetCycles;
        };
        for (const auto& c : { Case { 100, 0.5 }, Case { 50, 0.25 }, Case { 0, 0.0 } })
        {
            SCOPED_TRACE (juce::String (id) + " spread " + juce::String (c.spread));
            auto block = tailtest::makeBlock (id);
            set (*block, "canais", 1);
            set (*block, "spread", c.spread);
            set (*block, "depth", 100);
            const auto out = tailtest::run (*block, 24000, constant (1.0f), 100);
            const auto& t = tremOf (*block);
            const double offset = t.generator (1).phase - t.generator (0).phase;
            EXPECT_NEAR (offset - std::floor (offset + 1e-9), c.offsetCycles, 1e-9);
            // Half a cycle apart, one side's gain is the other's complement.
            if (c.spread == 100)
            {
                for (int n = rampSamples; n < 24000; n += 37)
                    ASSERT_NEAR (out.getSample (0, n) + out.getSample (1, n), 1.0f, 1e-4f) << n;
            }
        }

        SCOPED_TRACE (juce::String (id) + " mono");
        auto block = tailtest::makeBlock (id);
        set (*block, "canais", 0);
        set (*block, "spread", 100);
        tailtest::run (*block, 4800, constant (1.0f));
        EXPECT_EQ (tremOf (*block).generator (1).phase, 0.0);
        EXPECT_GT (tremOf (*block).generator (0).phase, 0.0);
    }
}

// The random shape walks differently on the two sides: the right generator has its own seed.
TEST (Tremolo, RandomShapeDiffersBetweenTheSides)
{
    for (const auto* id : tremolos)
    {
        SCOPED_TRACE (id);
        auto block = tailtest::makeBlock (id);
        set (*block, "canais", 1);
        set (*block, "shape", juce::String (id) == "mod_basictrem" ? 2.0f : 4.0f);
        set (*block, "depth", 100);
        set (*block, "rate", 10);
        const auto out = tailtest::run (*block, 48000, constant (1.0f));
        double difference = 0.0;
        for (int n = rampSamples; n < 48000; ++n)
            difference += std::abs (out.getSample (0, n) - out.getSample (1, n));
        EXPECT_GT (difference / 48000, 0.05);
    }
}

// Harmonic mode splits at 650 Hz: at depth 0 the bands add back to the input; at full depth the bass swells
// at the top of the wave and the treble at the bottom.
TEST (Tremolo, HarmonicModeSwingsTheBandsInOppositePhase)
{
    const auto tone = [] (double hz) {
        return [=] (int i) {
            const auto x = 0.5f * (float) std::sin (2.0 * M_PI * hz * i / 48000.0);
            return std::pair<float, float> { x, x };
        };
    };

    auto flat = tailtest::makeBlock ("mod_monolith");
    set (*flat, "mode", 1);
    set (*flat, "depth", 0);
    const auto out = tailtest::run (*flat, 9600, tone (440));
    for (int n = rampSamples; n < 9600; ++n)
        ASSERT_NEAR (out.getSample (0, n), tone (440) (n).first, 1e-6f) << n;

    // 2 Hz from phase 0: the wave's top falls at 0.125 s, its bottom at 0.375 s.
    const auto levelAt = [] (const juce::AudioBuffer<float>& b, double seconds) {
        return b.getRMSLevel (0, (int) (seconds * 48000) - 240, 480);
    };
    struct Case
    {
        const char* name;
        double hz;
        bool loudAtTop;
    };
    for (const auto& c : { Case { "bass", 80, true }, Case { "treble", 8000, false } })
    {
        SCOPED_TRACE (c.name);
        auto block = tailtest::makeBlock ("mod_monolith");
        set (*block, "mode", 1);
        set (*block, "depth", 100);
        set (*block, "rate", 2);
        const auto swung = tailtest::run (*block, 24000, tone (c.hz));
        const float top = levelAt (swung, 0.125), bottom = levelAt (swung, 0.375);
        if (c.loudAtTop)
            EXPECT_GT (top, 5.0f * bottom);
        else
            EXPECT_GT (bottom, 5.0f * top);
    }
}
