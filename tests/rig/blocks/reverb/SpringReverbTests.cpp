#include "rig/blocks/reverb/SpringReverb.h"
#include "tests/rig/blocks/TailTypes.h"

#include <gtest/gtest.h>

#include <cmath>

using tailtest::makeBlock;
using tailtest::set;

namespace
{
const rig::SpringReverb& springOf (const rig::FxBlock& block)
{
    return dynamic_cast<const rig::SpringReverb&> (block);
}

// The wet output of a spring tank for an impulse, after a silent lead-in that lets the mix ramp finish.
juce::AudioBuffer<float> wetResponse (float springs)
{
    auto block = makeBlock ("rev_spring");
    set (*block, "springs", springs);
    set (*block, "mix", 100);
    constexpr int leadIn = 2048;
    return tailtest::run (*block, leadIn + 9600, tailtest::impulse (0.5f, 0.5f, leadIn));
}

bool sameCoefficients (const rig::BiquadCoefficients& a, const rig::BiquadCoefficients& b)
{
    return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
}
} // namespace

TEST (SpringReverb, SpringsAreRoutedToTheSides)
{
    const auto one = wetResponse (0);
    const auto two = wetResponse (1);
    const auto three = wetResponse (2);

    double oneSideDifference = 0.0, twoSideDifference = 0.0, energy = 0.0;
    for (int n = 0; n < one.getNumSamples(); ++n)
    {
        // One spring: both sides the same. Two: spring 1 left (as with one spring), spring 2 right.
        oneSideDifference += std::abs (one.getSample (0, n) - one.getSample (1, n));
        twoSideDifference += std::abs (two.getSample (0, n) - two.getSample (1, n));
        energy += std::abs (two.getSample (0, n));
        ASSERT_EQ (two.getSample (0, n), one.getSample (0, n)) << n;

        // Three: spring 3 at half level on both sides, under a wet scale of 1.03 instead of 1.13; the output
        // filters are linear and alike on both sides, so the added part is the same left and right.
        const float addedLeft = three.getSample (0, n) / 1.03f - two.getSample (0, n) / 1.13f;
        const float addedRight = three.getSample (1, n) / 1.03f - two.getSample (1, n) / 1.13f;
        ASSERT_NEAR (addedLeft, addedRight, 1e-5f) << n;
    }
    EXPECT_EQ (oneSideDifference, 0.0);
    EXPECT_GT (twoSideDifference, 0.1 * energy);
}

TEST (SpringReverb, ToneSetsTheFiltersFromBothControls)
{
    struct Case
    {
        const char* name;
        float tone, lowEnd;
        double loopHz, shelfDb;
    };
    const Case cases[] = {
        { "tone 0: dark loop, shelf -6 dB", 0, 50, 2200, -6 },
        { "tone 100: bright loop, shelf +6 dB", 100, 50, 7040, 6 },
        // Nearly the same tone with a different low end must still update (a combined key would collide).
        { "tone 0.1, low end 0", 0.1f, 0, 2200 * std::pow (3.2, 0.001), -6 + 0.012 },
        { "tone 0, low end 100", 0, 100, 2200, -6 },
    };
    auto block = makeBlock ("rev_spring");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        set (*block, "tone", c.tone);
        set (*block, "lowend", c.lowEnd);
        tailtest::run (*block, 64, tailtest::impulse (0.0f, 0.0f));
        EXPECT_TRUE (sameCoefficients (springOf (*block).loopLowPass(), rig::cookbook::lowPass (48000.0, c.loopHz, 0.6)));
        EXPECT_TRUE (sameCoefficients (springOf (*block).outputShelf(),
                                       rig::cookbook::highShelf (48000.0, 2500.0, 0.7, c.shelfDb)));
        EXPECT_TRUE (sameCoefficients (springOf (*block).outputHighPass(),
                                       rig::cookbook::highPass (48000.0, 0.7 * 320.0 * std::pow (0.1875, c.lowEnd / 100.0), 0.6)));
    }
}

TEST (SpringReverb, MixZeroPassesTheInputAndPreDelayShiftsTheTank)
{
    const auto input = [] (int i) { return std::pair<float, float> { (float) std::sin (i * 0.01), (float) std::cos (i * 0.02) }; };
    auto dry = makeBlock ("rev_spring");
    set (*dry, "mix", 0);
    const auto out = tailtest::run (*dry, 4800, input);
    for (int n = 0; n < 4800; n += 17)
    {
        ASSERT_EQ (out.getSample (0, n), input (n).first);
        ASSERT_EQ (out.getSample (1, n), input (n).second);
    }

    // 0 ms of pre-delay feeds the tank at once; 100 ms make the first reflection 4800 samples later.
    const auto firstSound = [] (float preDelayMs) {
        auto block = makeBlock ("rev_spring");
        set (*block, "predelay", preDelayMs);
        set (*block, "mix", 100);
        const auto out = tailtest::run (*block, 12000, tailtest::impulse (0.5f, 0.5f, 2048));
        for (int n = 2049; n < out.getNumSamples(); ++n)
            if (std::abs (out.getSample (0, n)) > 1e-4f)
                return n;
        return -1;
    };
    const int direct = firstSound (0);
    EXPECT_NEAR (direct, 2048 + 1618, 20);
    EXPECT_NEAR (firstSound (100), direct + 4800, 3);
}
