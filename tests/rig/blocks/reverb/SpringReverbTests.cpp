#include "rig/blocks/reverb/SpringReverb.h"
#include "rig/dsp/Biquad.h"
#include "tests/rig/blocks/TailTypes.h"
#include "tests/rig/blocks/reverb/ReverbMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <initializer_list>
#include <iterator>

using tailtest::makeBlock;
using tailtest::set;

namespace
{
// The wet output of a spring tank for an impulse, after a silent lead-in that lets the mix ramp finish.
juce::AudioBuffer<float> wetResponse (float springs)
{
    auto block = makeBlock ("rev_spring");
    set (*block, "springs", springs);
    set (*block, "mix", 100);
    constexpr int leadIn = 2048;
    return tailtest::run (*block, leadIn + 9600, tailtest::impulse (0.5f, 0.5f, leadIn));
}

// The gain of a filter of these coefficients at `hz`, in dB.
double gainDb (const rig::BiquadCoefficients& c, double hz, double rate = 48000.0)
{
    const std::complex<double> z = std::polar (1.0, -2.0 * M_PI * hz / rate);
    return 20.0 * std::log10 (std::abs (((double) c.b0 + (double) c.b1 * z + (double) c.b2 * z * z)
                                        / (1.0 + (double) c.a1 * z + (double) c.a2 * z * z)));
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

// The tank's loop takes 33.7 ms and more for the dispersion's chirp; a quiet click's first pass round one spring (its
// input high- and low-pass, the lossless dispersion, then the output high-pass and shelf) is over before the second
// begins, which has also gone once through the loop's low-pass. Against a middle setting, the first pass's spectrum
// moves by the change of the filters outside the loop, and the second's against the first by that of the loop's
// low-pass: tone t puts the input low-pass at 4200 + 2500t Hz, the loop's at 2200 x 3.2^t Hz and the shelf at
// 12t - 6 dB above 2500 Hz; low end b the input high-pass at 320 x 0.1875^b Hz and the output's at 0.7 of that.
TEST (SpringReverb, ToneAndLowEndSetTheFiltersInAndAfterTheTank)
{
    using namespace rig::cookbook;
    struct Passes
    {
        std::vector<float> first, second;
    };
    const auto passes = [] (float tone, float lowEnd) {
        auto block = makeBlock ("rev_spring");
        for (const auto& [id, value] : { std::pair { "springs", 0.0f }, { "mix", 100.0f }, { "predelay", 0.0f },
                                         { "tone", tone }, { "lowend", lowEnd } })
            set (*block, id, value);
        constexpr int leadIn = 2048;
        const auto out = reverbtest::channelOf (tailtest::run (*block, leadIn + 4840, tailtest::impulse (0.01f, 0.01f, leadIn)), 0, leadIn);
        return Passes { { out.begin() + 1600, out.begin() + 3220 }, { out.begin() + 3220, out.end() } };
    };
    const auto outside = [] (double t, double b, double hz) {
        const double highPassHz = 320.0 * std::pow (0.1875, b);
        return gainDb (highPass (48000.0, highPassHz, 0.6), hz) + gainDb (lowPass (48000.0, 4200.0 + 2500.0 * t, 0.6), hz)
               + gainDb (highPass (48000.0, 0.7 * highPassHz, 0.6), hz) + gainDb (highShelf (48000.0, 2500.0, 0.7, 12.0 * t - 6.0), hz);
    };
    const auto loop = [] (double t, double hz) { return gainDb (lowPass (48000.0, 2200.0 * std::pow (3.2, t), 0.6), hz); };

    const auto middle = passes (50, 50);
    struct Case
    {
        float tone, lowEnd;
    };
    for (const auto& c : { Case { 0, 50 }, Case { 100, 50 }, Case { 50, 0 }, Case { 50, 100 } })
    {
        const auto heard = passes (c.tone, c.lowEnd);
        for (const double hz : { 100.0, 300.0, 1000.0, 2500.0, 5000.0, 8000.0 })
        {
            SCOPED_TRACE (testing::Message() << "tone " << c.tone << " low end " << c.lowEnd << " at " << hz << " Hz");
            const auto db = [hz] (const std::vector<float>& x) { return reverbtest::powerAroundDb (x, hz, 48000.0); };
            EXPECT_NEAR (db (heard.first) - db (middle.first),
                         outside (c.tone / 100.0, c.lowEnd / 100.0, hz) - outside (0.5, 0.5, hz), 0.3);
            EXPECT_NEAR ((db (heard.second) - db (heard.first)) - (db (middle.second) - db (middle.first)),
                         loop (c.tone / 100.0, hz) - loop (0.5, hz), 0.3);
        }
    }
}

// A change of either control reaches the sound of a running tank: after it, the tank answers a click as a tank
// set that way from the start, to the bit.
TEST (SpringReverb, ToneChangesReachTheSound)
{
    struct Setting
    {
        float tone, lowEnd;
    };
    // Nearly the same tone with a different low end must still update (a combined key would collide).
    const Setting settings[] = { { 0, 50 }, { 100, 50 }, { 0.1f, 0 }, { 0, 100 }, { 0, 0 } };
    constexpr int before = 2048, length = 4800;
    for (int i = 1; i < (int) std::size (settings); ++i)
    {
        SCOPED_TRACE (i);
        const auto clickAfter = [] (const Setting& first, const Setting& then) {
            auto block = makeBlock ("rev_spring");
            set (*block, "mix", 100);
            set (*block, "tone", first.tone);
            set (*block, "lowend", first.lowEnd);
            tailtest::run (*block, before, tailtest::impulse (0.0f, 0.0f));
            set (*block, "tone", then.tone);
            set (*block, "lowend", then.lowEnd);
            return tailtest::run (*block, length, tailtest::impulse (0.5f, 0.5f));
        };
        const auto changed = clickAfter (settings[i - 1], settings[i]);
        const auto fresh = clickAfter (settings[i], settings[i]);
        for (int n = 0; n < length; ++n)
            ASSERT_EQ (changed.getSample (0, n), fresh.getSample (0, n)) << n;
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

namespace
{
constexpr double springRate = 48000.0;

// The wet response of one spring to a quiet impulse at `at`, quiet enough that both tanh stages stay linear.
juce::AudioBuffer<float> oneSpringResponse (std::initializer_list<std::pair<const char*, float>> settings, int length,
                                            int at = 0)
{
    auto block = makeBlock ("rev_spring");
    set (*block, "springs", 0);
    set (*block, "mix", 100);
    set (*block, "predelay", 0);
    for (const auto& [id, value] : settings)
        set (*block, id, value);
    return tailtest::run (*block, length, tailtest::impulse (0.01f, 0.01f, at));
}

} // namespace

// "decay" sets each loop's gain so that it falls 60 dB in decay x 1.25 s. Measured at 250 Hz, where the loop
// low-pass (7 kHz at full tone) takes next to nothing off. The loop gain allows the spring 4 ms beyond its length
// for the dispersion, which delays 2.5 ms at 250 Hz, so the loop turns a little more often than the gain assumes
// and the tank rings 5 to 7 % shorter than the figure (measured: 0.58, 1.16, 2.38 and 4.70 s).
TEST (SpringReverb, DecayTimeFollowsTheKnob)
{
    for (const float decay : { 0.5f, 1.0f, 2.0f, 4.0f })
    {
        SCOPED_TRACE (decay);
        const double seconds = 1.25 * decay;
        const auto response = oneSpringResponse ({ { "decay", decay }, { "tone", 100 }, { "lowend", 100 } },
                                                 (int) ((seconds + 0.5) * springRate));
        const double measured = reverbtest::reverberationSeconds (reverbtest::channelOf (response, 0), 250.0, springRate);
        EXPECT_GT (measured, 0.9 * seconds);
        EXPECT_LT (measured, seconds);
    }
}

// "dwell" drives the transducer: a quiet signal comes out sqrt(drive) louder, drive 0.8, 1.6, 3 and 6 for
// "Clean", "Combo", "Tube" and "Overdrive"; a loud one is squashed by the tanh.
TEST (SpringReverb, DwellDrivesTheTransducer)
{
    const auto wetLevelDb = [] (float dwell, float level) {
        auto block = makeBlock ("rev_spring");
        set (*block, "mix", 100);
        set (*block, "dwell", dwell);
        const auto out = tailtest::run (*block, 24000, [level] (int i) {
            const float x = level * (float) std::sin (2.0 * M_PI * 440.0 * i / springRate);
            return std::pair<float, float> { x, x };
        });
        return 20.0 * std::log10 (out.getRMSLevel (0, 12000, 12000) / level);
    };
    struct Case
    {
        float dwell;
        double quietRiseDb;
    };
    const Case cases[] = { { 0, 0.0 }, { 1, 3.01 }, { 2, 5.74 }, { 3, 8.75 }, { 5, 8.75 } };
    const double clean = wetLevelDb (0, 0.001f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dwell);
        EXPECT_NEAR (wetLevelDb (c.dwell, 0.001f) - clean, c.quietRiseDb, 0.05);
    }
    // At full scale the tanh squashes the drive: "Overdrive" leads "Clean" by 2.3 dB instead of 8.75.
    EXPECT_LT (wetLevelDb (3, 1.0f) - wetLevelDb (0, 1.0f), 3.0);
}

// "mod" swings each spring's length by mod / 100 x 0.4 % + 0.08 % on a 0.9 Hz sine. An impulse that reaches the
// read head at the top of the sine arrives later than one that reaches it at the bottom, by twice that swing of
// 33.7 ms.
TEST (SpringReverb, ModulationSwingsTheSpringsLength)
{
    // The first pass reads about 1700 samples after the impulse; the sine peaks at 13333 and dips at 40000.
    constexpr int afterImpulse = 1700, top = 13333 - afterImpulse, bottom = 40000 - afterImpulse;
    const auto lateBy = [] (const juce::AudioBuffer<float>& a, int aAt, const juce::AudioBuffer<float>& b, int bAt) {
        // The lag of b's first pass behind a's, from the peak of their cross-correlation.
        const auto correlation = [&] (int lag) {
            double sum = 0.0;
            for (int k = 1400; k < 2400; ++k)
                sum += (double) a.getSample (0, aAt + k) * b.getSample (0, bAt + k + lag);
            return sum;
        };
        int best = -40;
        for (int lag = -40; lag <= 40; ++lag)
            if (correlation (lag) > correlation (best))
                best = lag;
        const double l = correlation (best - 1), m = correlation (best), r = correlation (best + 1);
        return best + 0.5 * (l - r) / (l - 2.0 * m + r);
    };
    for (const float mod : { 0.0f, 50.0f, 100.0f })
    {
        SCOPED_TRACE (mod);
        const double swing = 33.7e-3 * springRate * (mod / 100.0 * 0.004 + 0.0008);
        const auto atTop = oneSpringResponse ({ { "mod", mod }, { "decay", 0.5f } }, top + 4000, top);
        const auto atBottom = oneSpringResponse ({ { "mod", mod }, { "decay", 0.5f } }, bottom + 4000, bottom);
        EXPECT_NEAR (lateBy (atBottom, bottom, atTop, top), 2.0 * swing, 0.05 * swing + 0.1);
    }
}
