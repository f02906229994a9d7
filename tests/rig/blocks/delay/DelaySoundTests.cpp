#include "rig/dsp/Biquad.h"
#include "tests/rig/blocks/DelayTrack.h"
#include "tests/rig/blocks/Setting.h"
#include "tests/rig/blocks/SineThrough.h"
#include "tests/rig/blocks/TailTypes.h"
#include "tests/rig/blocks/TestRate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <initializer_list>
#include <vector>

using tailtest::set;

// What a player hears of each repeat-path control, measured on a single repeat: "repeats" 0 and "mix" 100
// leave only the wet path, and the repeat of a steady tone is steady after the delay time.
namespace
{
using blocktest::rate;

using blocktest::Setting;

std::unique_ptr<rig::FxBlock> makeRepeat (const char* type, std::initializer_list<Setting> settings)
{
    auto block = tailtest::makeBlock (type);
    set (*block, "time", 60);
    set (*block, "repeats", 0);
    set (*block, "mix", 100);
    for (const auto& s : settings)
        set (*block, s.id, s.value);
    return block;
}

std::vector<float> channel (const juce::AudioBuffer<float>& buffer, int ch)
{
    return { buffer.getReadPointer (ch), buffer.getReadPointer (ch) + buffer.getNumSamples() };
}

double responseDb (const rig::BiquadCoefficients& c, double hz)
{
    const auto z = std::polar (1.0, -2.0 * M_PI * hz / rate);
    return 20.0 * std::log10 (std::abs (((double) c.b0 + (double) c.b1 * z + (double) c.b2 * z * z)
                                        / (1.0 + (double) c.a1 * z + (double) c.a2 * z * z)));
}

/** The wet output of `block` for a steady tone of `hz` and `amplitude`, 0.4 s long. */
std::vector<float> toneRepeat (rig::Block& block, double hz, float amplitude)
{
    return channel (tailtest::run (block, (int) (0.4 * rate), blocktest::stereoTone (hz, amplitude)), 0);
}

constexpr int settled = (int) (0.2 * rate);
} // namespace

// The repeat of a quiet tone, against the filters the controls stand for. "filter" moves the repeat's band: a
// tone low-pass and high-pass at the corners of the filter table, each a Q 0.6 section; the ping-pong's taps pass
// their own pair of the same filters. On the tape "age" darkens the repeat, 12000 x (5/24)^age Hz, and "bias" above
// 25 % darkens it further while below it lifts a 4 kHz shelf by (25 % - bias) x 14 dB and tilts the saturation;
// "lowend" cuts with two sections at 20 x 20^lowend Hz. The head bump adds 2 dB at 100 Hz and the saturation 1.1
// times; on a quiet signal the anti-aliased saturation is the mean of two neighbouring samples, cos(pi f / rate).
TEST (DelayRepeatSound, FilterAndTapeControlsShapeTheRepeatsResponse)
{
    struct Case
    {
        juce::String name;
        const char* type;
        std::vector<Setting> settings;
        std::vector<double> frequencies;
        std::function<double (double hz)> expectedDb;
    };
    const auto filterCase = [] (const char* name, const char* type, float filter, double lowPassHz, double highPassHz) {
        const auto lowPass = rig::cookbook::lowPass (rate, std::min (lowPassHz, 0.45 * rate), 0.6);
        const auto highPass = rig::cookbook::highPass (rate, highPassHz, 0.6);
        std::vector<double> frequencies;
        for (const double hz : { 0.5 * highPassHz, highPassHz, 1000.0, lowPassHz, 1.5 * lowPassHz })
            if (hz <= 0.45 * rate)
                frequencies.push_back (hz);
        return Case { juce::String ("filter ") + name, type, { { "filter", filter } }, frequencies,
                      [=] (double hz) { return responseDb (lowPass, hz) + responseDb (highPass, hz); } };
    };
    const auto tapeCase = [] (const char* name, float age, float bias, float lowEnd, double lowPassHz, double highPassHz,
                              double shelfDb) {
        const double saturationDb = 20.0 * std::log10 (1.1 * (bias < 25 ? 1.0 - std::pow (std::tanh (0.04), 2.0) : 1.0));
        const auto expectedDb = [=] (double hz) {
            double db = saturationDb + 20.0 * std::log10 (std::cos (M_PI * hz / rate))
                        + responseDb (rig::cookbook::lowPass (rate, lowPassHz, 0.6), hz)
                        + responseDb (rig::cookbook::highPass (rate, highPassHz, 0.6), hz)
                        + responseDb (rig::cookbook::peak (rate, 100.0, 1.0, 2.0), hz)
                        + responseDb (rig::cookbook::highShelf (rate, 4000.0, 0.8, shelfDb), hz);
            if (highPassHz > 20.5)
                db += responseDb (rig::cookbook::highPass (rate, highPassHz, 0.55), hz);
            return db;
        };
        // Deep in the low-pass's skirt the saturation's single-precision arithmetic blurs a quiet tone.
        return Case { juce::String ("tape ") + name, "dly_tape",
                      { { "age", age }, { "bias", bias }, { "lowend", lowEnd }, { "wow", 0 }, { "crinkle", 0 } },
                      { highPassHz, 100.0, 1000.0, lowPassHz, std::min (1.5 * lowPassHz, 6000.0) }, expectedDb };
    };
    const Case cases[] = {
        filterCase ("0 %: open, 20 kHz and 20 Hz", "dly_digital", 0, 20000, 20),
        filterCase ("25 %", "dly_digital", 25, 20000 * std::sqrt (0.175), 50),
        filterCase ("50 %: 3500 Hz and 80 Hz", "dly_digital", 50, 3500, 80),
        filterCase ("65 %: the darkest, 1800 Hz", "dly_digital", 65, 1800, 80),
        filterCase ("100 %: a band from 400 Hz to 5500 Hz", "dly_digital", 100, 5500, 400),
        filterCase ("dual, 65 %", "dly_dual", 65, 1800, 80),
        filterCase ("ping-pong taps, 100 %", "dly_pingpong", 100, 5500, 400),
        tapeCase ("fresh at the ideal bias", 0, 25, 0, 12000, 20, 0),
        tapeCase ("worn, over-biased", 100, 75, 50, 12000 * 5.0 / 24.0 * 0.55, 20 * std::sqrt (20.0), 0),
        tapeCase ("half-worn, under-biased", 50, 0, 100, 12000 * std::sqrt (5.0 / 24.0), 400, 3.5),
    };
    for (const auto& c : cases)
        for (const double hz : c.frequencies)
        {
            SCOPED_TRACE (c.name + " at " + juce::String (hz) + " Hz");
            auto block = makeRepeat (c.type, {});
            for (const auto& s : c.settings)
                set (*block, s.id, s.value);
            const auto out = tailtest::run (*block, (int) (1.5 * rate), blocktest::stereoTone (hz, 0.01f));
            const double measured = blocktest::componentDb (channel (out, 0), (int) rate, hz, rate) + 40.0;
            EXPECT_NEAR (measured, c.expectedDb (hz), 0.05);
        }
}

// "grit" drives the saturation: a loud repeat gains odd harmonics as the drive k = 1 + 9 a sqrt(a) rises, at
// the levels of tanh(k x) / sqrt(k) (0 % is the plain 1.6 tanh(0.625 x)).
TEST (DelayRepeatSound, GritRaisesTheHarmonicsAndKeepsAliasesLow)
{
    struct Case
    {
        float grit;
        double fundamentalDb, thirdDb; // the fundamental against the input, the third against the fundamental
    };
    const Case cases[] = { { 0, -0.21, -42.0 }, { 25, 1.27, -22.66 }, { 50, 0.88, -15.07 }, { 100, -2.03, -10.69 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.grit);
        auto block = makeRepeat ("dly_digital", { { "grit", c.grit } });
        const auto out = toneRepeat (*block, 1000.0, 0.5f);
        const double fundamental = blocktest::componentDb (out, settled, 1000.0, rate);
        EXPECT_NEAR (fundamental - 20.0 * std::log10 (0.5), c.fundamentalDb, 0.1);
        EXPECT_NEAR (blocktest::componentDb (out, settled, 3000.0, rate) - fundamental, c.thirdDb, 0.3);
    }

    // A 5 kHz tone at full grit: its harmonics above the Nyquist frequency fold back between the true ones. The
    // anti-aliased curve keeps what folds below 15 kHz (from the 7th, 9th, 11th, 17th, 19th and 21st harmonics)
    // 33 dB under the fundamental, 10 dB under what the plain curve sampled as it is gives.
    constexpr double hz = 5000.0;
    const double aliases[] = { 13000, 3000, 7000, 11000, 1000, 9000 };
    const auto worstAliasDb = [&] (const std::vector<float>& signal, int from) {
        const double fundamental = blocktest::componentDb (signal, from, hz, rate);
        double worst = -400.0;
        for (const double alias : aliases)
            worst = std::max (worst, blocktest::componentDb (signal, from, alias, rate) - fundamental);
        return worst;
    };
    auto block = makeRepeat ("dly_digital", { { "grit", 100 } });
    const double antiAliased = worstAliasDb (toneRepeat (*block, hz, 0.5f), settled);

    std::vector<float> plain ((size_t) (0.2 * rate));
    for (size_t n = 0; n < plain.size(); ++n)
        plain[n] = std::tanh (10.0f * 0.5f * (float) std::sin (2.0 * M_PI * hz * (double) n / rate));
    const double plainCurve = worstAliasDb (plain, 0);

    EXPECT_LT (antiAliased, -33.0);
    EXPECT_LT (antiAliased, plainCurve - 10.0);
}

// "smear" sends each repeat through four all-passes of 3.1, 4.7, 7.3 and 11.1 ms with g = 0.68 x smear: the
// click of a repeat keeps g^4 of itself, the first stage's echo follows 3.1 ms later with -(1 - g^2) g^3, and the
// part that passes every stage's delay arrives the diffuser's whole length, 26.2 ms, later with (1 - g^2)^4.
TEST (DelayRepeatSound, SmearSpreadsEachRepeatOverTheDiffuser)
{
    struct Case
    {
        float smear;
        double click, firstEcho, throughAll;
    };
    const auto caseFor = [] (float smear) {
        const double g = 0.68 * smear / 100.0;
        return Case { smear, std::pow (g, 4.0), -(1.0 - g * g) * std::pow (g, 3.0), std::pow (1.0 - g * g, 4.0) };
    };
    const Case cases[] = { { 0, 1.0, 0.0, 0.0 }, caseFor (25), caseFor (50), caseFor (100) };
    // The impulse comes once the mix has ramped to the wet path alone; the diffuser's tail has died 320 ms later.
    constexpr int delay = 2880, impulseAt = 2000, length = impulseAt + delay + (int) (0.32 * rate);
    constexpr float level = 0.01f;
    const auto clickAt = [] (const juce::AudioBuffer<float>& out, double at) {
        // The area of a click, over the slow tail of the 20 Hz tone high-pass that carries it.
        const auto mean = [&] (int from, int to) {
            double sum = 0.0;
            for (int n = from; n < to; ++n)
                sum += out.getSample (0, n);
            return sum / (to - from);
        };
        const int first = (int) std::floor (at) - 3, last = (int) std::ceil (at) + 3;
        const double baseline = 0.5 * (mean (first - 16, first) + mean (last + 1, last + 17));
        return (mean (first, last + 1) - baseline) * (last + 1 - first) / level;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.smear);
        auto block = makeRepeat ("dly_digital", { { "smear", c.smear } });
        const auto out = tailtest::run (*block, length, tailtest::impulse (level, level, impulseAt));
        EXPECT_NEAR (clickAt (out, impulseAt + delay), c.click, 0.02);
        EXPECT_NEAR (clickAt (out, impulseAt + delay + 3.1 * rate / 1000.0), c.firstEcho, 0.02);
        // At full smear the later echoes crowd around this one.
        if (c.smear <= 50)
        {
            EXPECT_NEAR (clickAt (out, impulseAt + delay + 26.2 * rate / 1000.0), c.throughAll, 0.02);
        }
    }
}

// "depth" and "speed" sweep the read head: the repeat of a tone lags by the delay time plus depth x 2.5 ms x a
// sine at "speed". The digital delay's right channel runs its own sine a quarter cycle ahead; the dual delay's
// second line reads at the opposite offset, half a cycle away.
TEST (DelayRepeatSound, ModulationSwingsTheRepeatsDelay)
{
    struct Case
    {
        const char* type;
        float speed, depth;
        double swingSamples, rightLeadCycles;
    };
    const Case cases[] = {
        { "dly_digital", 1, 100, 120, 0.25 }, { "dly_digital", 4, 40, 48, 0.25 }, { "dly_digital", 0.5f, 20, 24, 0.25 },
        { "dly_digital", 2, 0, 0, 0 },        { "dly_dual", 2, 50, 60, 0.5 },
    };
    constexpr double toneHz = 500.0;
    constexpr int length = (int) (4.1 * rate), from = (int) (0.1 * rate), hop = 48;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " speed " + juce::String (c.speed) + " depth " + juce::String (c.depth));
        auto still = makeRepeat (c.type, { { "depth", 0 } });
        const auto stillOut = tailtest::run (*still, length, blocktest::stereoTone (toneHz, 0.1f));
        auto block = makeRepeat (c.type, { { "speed", c.speed }, { "depth", c.depth } });
        const auto out = tailtest::run (*block, length, blocktest::stereoTone (toneHz, 0.1f));
        std::complex<double> swing[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto track = blocktest::trackDifference (blocktest::delayTrack (out, ch, toneHz, rate, from, hop),
                                                           blocktest::delayTrack (stillOut, ch, toneHz, rate, from, hop));
            swing[ch] = blocktest::trackComponent (track, c.speed, rate);
            EXPECT_NEAR (std::abs (swing[ch]), c.swingSamples, 0.02 * c.swingSamples + 0.1);
            if (c.depth > 0)
            {
                EXPECT_NEAR (blocktest::trackRateHz (track, rate), c.speed, 0.01 * c.speed);
            }
        }
        if (c.depth > 0)
        {
            const double lead = std::arg (swing[1] / swing[0]) / (2.0 * M_PI);
            EXPECT_NEAR (lead - std::floor (lead), c.rightLeadCycles, 0.005);
        }
    }
}

// The tape's read head wanders by "wow" x (1.6 wow + 0.12 flutter) ms and "crinkle" x 0.25 ms of a random
// curve. Wow and flutter move both channels together, crinkle moves them apart; the fast transport doubles every
// rate. The flutter line at 7.3 Hz holds the 0.12 ms flutter sine and the fundamental of the wow's rise over each
// flutter cycle (1.6 x 0.3 sin(0.15 pi phase)), which partly cancel: 0.0503 ms at full wow. The random curves ease
// from one value to the next along half cosines, so the head stands still at each knot, 1 / 0.55 s apart for wow
// and 1 / 23 s for crinkle, and moves fastest halfway between them.
TEST (TapeDelaySound, WowFlutterAndCrinkleMoveTheHead)
{
    struct Case
    {
        const char* name;
        float wow, crinkle, tapeSpeed;
        double flutterHz, flutterSamples; // the flutter line's rate and size, in samples
        double knotHz;                    // the random curve's rate
        double largest;                   // the largest swing, in samples
        int sides;                        // +1 when both channels move together, -1 when apart
    };
    // Full wow reaches at most 1.6 x (0.7 + 0.3 x 0.454) + 0.12 ms.
    constexpr double fullWow = (1.6 * (0.7 + 0.3 * 0.454) + 0.12) * rate / 1000.0;
    const Case cases[] = {
        { "full wow", 100, 0, 0, 7.3, 2.413, 0.55, fullWow, 1 },
        { "half wow", 50, 0, 0, 7.3, 1.207, 0.55, 0.5 * fullWow, 1 },
        { "full wow, fast", 100, 0, 1, 14.6, 2.413, 1.1, fullWow, 1 },
        { "full crinkle", 0, 100, 0, 0, 0, 23, 12, -1 },
        { "crinkle 40 %, fast", 0, 40, 1, 0, 0, 46, 4.8, -1 },
    };
    constexpr double toneHz = 500.0;
    constexpr int length = (int) (8.2 * rate), from = (int) (0.2 * rate), hop = 48;
    const auto run = [&] (float wow, float crinkle, float tapeSpeed) {
        auto block = makeRepeat ("dly_tape", { { "time", 100 }, { "wow", wow }, { "crinkle", crinkle }, { "tapespeed", tapeSpeed } });
        return tailtest::run (*block, length, blocktest::stereoTone (toneHz, 0.1f));
    };
    // How fast the head moves at the knots against halfway between them.
    const auto knotStillness = [] (const std::vector<blocktest::DelayReading>& track, double knotHz) {
        double atKnots = 0.0, halfway = 0.0;
        const double knot = rate / knotHz, near = 0.5 * hop / knot;
        for (size_t i = 1; i < track.size(); ++i)
        {
            const double position = std::fmod (0.5 * (track[i - 1].at + track[i].at) / knot, 1.0);
            const double slope = std::abs (track[i].samples - track[i - 1].samples);
            if (position < near || position > 1.0 - near)
                atKnots += slope;
            else if (std::abs (position - 0.5) < near)
                halfway += slope;
        }
        return atKnots / halfway;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto out = run (c.wow, c.crinkle, c.tapeSpeed);
        const auto still = run (0, 0, c.tapeSpeed);
        std::vector<blocktest::DelayReading> tracks[2];
        for (int ch = 0; ch < 2; ++ch)
            tracks[ch] = blocktest::trackDifference (blocktest::delayTrack (out, ch, toneHz, rate, from, hop),
                                                     blocktest::delayTrack (still, ch, toneHz, rate, from, hop));
        const auto& left = tracks[0];

        double largest = 0.0, sideError = 0.0;
        for (size_t i = 0; i < left.size(); ++i)
        {
            largest = std::max (largest, std::abs (left[i].samples));
            sideError = std::max (sideError, std::abs (tracks[1][i].samples - c.sides * left[i].samples));
        }
        EXPECT_LT (sideError, 0.05);
        EXPECT_LT (largest, 1.02 * c.largest);
        EXPECT_GT (largest, 0.5 * c.largest);

        if (c.wow > 0)
        {
            EXPECT_NEAR (std::abs (blocktest::trackComponent (left, c.flutterHz, rate)), c.flutterSamples, 0.1);

            // Averaged over one flutter cycle the wow's random curve is left on its own.
            const auto cycle = (size_t) std::lround (rate / c.flutterHz / hop);
            std::vector<blocktest::DelayReading> wander;
            for (size_t i = 0; i + cycle <= left.size(); ++i)
            {
                double sum = 0.0;
                for (size_t k = i; k < i + cycle; ++k)
                    sum += left[k].samples;
                wander.push_back ({ left[i + cycle / 2].at, sum / (double) cycle });
            }
            EXPECT_LT (knotStillness (wander, c.knotHz), 0.1);
        }
        else
        {
            EXPECT_LT (knotStillness (left, c.knotHz), 0.1);
        }
    }
}

// The fast transport halves the time and moves the head bump from 100 Hz to 200 Hz: against the normal speed the
// repeat gains what the 200 Hz bump has over the 100 Hz one. Without wow and crinkle the head stands still.
TEST (TapeDelaySound, FastTransportHalvesTheTimeAndMovesTheHeadBump)
{
    auto fast = makeRepeat ("dly_tape", { { "time", 450 }, { "tapespeed", 1 }, { "wow", 0 }, { "crinkle", 0 } });
    const auto clicked = tailtest::run (*fast, 14000, tailtest::impulse (0.5f, 0.5f, 0));
    EXPECT_EQ (tailtest::peakIndex (clicked, 0, 200, 14000), 10800 + 2);

    const auto still = tailtest::run (*fast, (int) rate, blocktest::stereoTone (1000.0, 0.01f));
    double nearest = 1e9, furthest = -1e9;
    for (const auto& reading : blocktest::delayTrack (still, 1, 1000.0, rate, (int) (0.5 * rate), 48))
    {
        nearest = std::min (nearest, reading.samples);
        furthest = std::max (furthest, reading.samples);
    }
    EXPECT_LT (furthest - nearest, 0.01);

    for (const double hz : { 100.0, 200.0, 400.0 })
    {
        SCOPED_TRACE (hz);
        double levelDb[2];
        for (const int speed : { 0, 1 })
        {
            auto block = makeRepeat ("dly_tape", { { "tapespeed", (float) speed }, { "wow", 0 }, { "crinkle", 0 } });
            levelDb[speed] = blocktest::componentDb (channel (tailtest::run (*block, (int) rate, blocktest::stereoTone (hz, 0.01f)), 1),
                                                     (int) (0.5 * rate), hz, rate);
        }
        EXPECT_NEAR (levelDb[1] - levelDb[0],
                     responseDb (rig::cookbook::peak (rate, 200.0, 1.0, 2.0), hz) - responseDb (rig::cookbook::peak (rate, 100.0, 1.0, 2.0), hz),
                     0.02);
    }
}

// The bias shapes the tape's low-pass and shelf: a change of the bias alone on a running tape makes the repeat of
// a quiet tone sound as on a tape set that way from the start.
TEST (TapeDelaySound, BiasAloneReachesTheFilters)
{
    const auto repeatDb = [] (rig::FxBlock& block, double hz) {
        const auto out = tailtest::run (block, (int) (0.6 * rate), blocktest::stereoTone (hz, 0.01f));
        return blocktest::componentDb (channel (out, 0), (int) (0.4 * rate), hz, rate);
    };
    for (const double hz : { 2000.0, 6000.0 })
    {
        SCOPED_TRACE (hz);
        auto running = makeRepeat ("dly_tape", { { "age", 0 }, { "bias", 25 }, { "wow", 0 }, { "crinkle", 0 } });
        double previousDb = repeatDb (*running, hz);
        for (const float bias : { 75.0f, 0.0f })
        {
            SCOPED_TRACE (bias);
            set (*running, "bias", bias);
            const double changedDb = repeatDb (*running, hz);
            auto fresh = makeRepeat ("dly_tape", { { "age", 0 }, { "bias", bias }, { "wow", 0 }, { "crinkle", 0 } });
            EXPECT_NEAR (changedDb, repeatDb (*fresh, hz), 0.01);
            EXPECT_GT (std::abs (changedDb - previousDb), 0.1);
            previousDb = changedDb;
        }
    }
}
