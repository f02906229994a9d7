#include "rig/dsp/Tuner.h"
#include "rig/model/Block.h"
#include "rig/model/BlockRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
constexpr int callsPerSecond = 30; // the tuner screen's timer

double centsBetween (double hz, double reference)
{
    return 1200.0 * std::log2 (hz / reference);
}

/** The audio road's side of the tuner: samples go into the ring at the write index. */
void feed (rig::Tuner& tuner, const float* samples, int count)
{
    tuner.write (samples, samples, count);
}

/** Feeds a signal in the tuner screen's 30 Hz steps and collects one reading per step. */
std::vector<rig::Tuner::Reading> readAlong (rig::Tuner& tuner, const std::vector<float>& signal, double rate, float reference = 440.0f)
{
    const int hop = (int) std::lround (rate / callsPerSecond);
    std::vector<rig::Tuner::Reading> readings;
    for (size_t start = 0; start + (size_t) hop <= signal.size(); start += (size_t) hop)
    {
        feed (tuner, signal.data() + start, hop);
        readings.push_back (tuner.analyse (reference));
    }
    return readings;
}

std::vector<float> sine (double hz, double amplitude, double seconds, double rate)
{
    std::vector<float> out ((size_t) (seconds * rate));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = (float) (amplitude * std::sin (2.0 * pi * hz * (double) i / rate));
    return out;
}

/**
    A plucked steel string as a pickup hears it: partial n at n f0 sqrt(1 + B n^2), weighted by the pluck
    position's comb, the upper partials dying faster, a short noisy attack and a little hiss. Its pitch is
    the first partial, `firstPartialHz`.
*/
std::vector<float> pluckedString (double firstPartialHz, double rate, double seconds, unsigned seed)
{
    constexpr double inharmonicity = 1e-4;
    constexpr double pluckPosition = 0.18;
    const double f0 = firstPartialHz / std::sqrt (1.0 + inharmonicity);
    std::mt19937 random (seed);
    std::uniform_real_distribution<double> phase (0.0, 2.0 * pi), unit (-1.0, 1.0);

    // Each partial is a decaying phasor turned by one step per sample.
    struct Partial { std::complex<double> phasor, step; };
    std::vector<Partial> partials;
    for (int n = 1;; ++n)
    {
        const double hz = n * f0 * std::sqrt (1.0 + inharmonicity * n * n);
        if (hz > std::min (0.45 * rate, 12000.0))
            break;
        const double seconds60dB = 4.0 / (1.0 + 0.35 * (n - 1));
        partials.push_back ({ std::polar (std::sin (n * pi * pluckPosition) / n, phase (random)),
                              std::polar (std::exp (-6.9 / seconds60dB / rate), 2.0 * pi * hz / rate) });
    }

    std::vector<float> out ((size_t) (seconds * rate));
    for (size_t i = 0; i < out.size(); ++i)
    {
        double x = 0.0;
        for (auto& p : partials)
        {
            x += p.phasor.imag();
            p.phasor *= p.step;
        }
        x += 0.3 * std::exp (-(double) i / rate / 0.004) * unit (random); // pick noise
        x += 0.0005 * unit (random);                                    // hiss
        out[i] = (float) (0.25 * x);
    }
    return out;
}

/** The string played into the standard capture, as a player hears it through the rig. */
std::vector<float> throughCapture (const std::vector<float>& input, double rate)
{
    const auto* type = rig::BlockRegistry::find ("nam");
    if (type == nullptr)
        return {};
    auto block = type->create();
    constexpr int blockSize = 256;
    block->prepare (rate, blockSize);
    if (block->loadFile (juce::File (TARVOLEN_TESTDATA).getChildFile ("nam/standard-a.nam")).portuguese().isNotEmpty())
        return {};

    std::vector<float> out (input.size());
    juce::AudioBuffer<float> buffer (2, blockSize);
    const rig::ProcessInfo info { rate, 120.0 };
    for (size_t start = 0; start < input.size(); start += blockSize)
    {
        const int n = (int) std::min<size_t> (blockSize, input.size() - start);
        buffer.copyFrom (0, 0, input.data() + start, n);
        buffer.copyFrom (1, 0, input.data() + start, n);
        block->process (buffer, n, info);
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, out.begin() + (long) start);
    }
    return out;
}

TEST (Tuner, SteadySineHoldsOffTwoCallsThenReadsTheNote)
{
    struct Case { const char* name; float reference; float cents; };
    const Case cases[] = { { "A4 at 440 Hz", 440.0f, 0.0f }, { "A4 at 442 Hz", 442.0f, -7.85f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig::Tuner tuner;
    tuner.prepare (48000.0);
        const auto readings = readAlong (tuner, sine (110.0, 0.1, 0.5, 48000.0), 48000.0, c.reference);
        ASSERT_GE (readings.size(), 10u);
        for (int call : { 0, 1 })
        {
            EXPECT_FALSE (readings[(size_t) call].valid) << call; // the previous reading: none
            EXPECT_GT (readings[(size_t) call].level, 0.01f) << call;
        }
        for (size_t call = 2; call < readings.size(); ++call)
        {
            const auto& r = readings[call];
            ASSERT_TRUE (r.valid) << call;
            EXPECT_NEAR (centsBetween (r.frequency, 110.0), 0.0, 1.0) << call;
            EXPECT_EQ (r.note, 45);
            EXPECT_NEAR (r.cents, c.cents, 0.1f);
        }
        EXPECT_EQ (rig::Tuner::noteName (readings.back().note), "A");
    }
}

// The analysed stretch is 3072 samples of the decimated copy, at a factor that keeps it near 12 kHz: its length shows
// in the level of a tuner that has heard nothing but the newest 6144 samples, held at 0.5.
TEST (Tuner, DecimationFollowsTheRate)
{
    struct Case { double rate; int factor; };
    for (const auto& c : { Case { 44100.0, 4 }, Case { 48000.0, 4 }, Case { 96000.0, 8 } })
    {
        SCOPED_TRACE (c.rate);
        rig::Tuner tuner;
        tuner.prepare (c.rate);
        const std::vector<float> held (6144, 0.5f);
        feed (tuner, held.data(), (int) held.size());
        EXPECT_NEAR (tuner.analyse (440.0f).level, 0.5 * std::sqrt (6144.0 / (c.factor * rig::Tuner::decimatedLength)), 1e-6);
    }

    rig::Tuner tuner;
    tuner.prepare (300000.0);
    readAlong (tuner, sine (220.0, 0.3, 0.2, 300000.0), 300000.0);
    const auto r = tuner.analyse (440.0f);
    EXPECT_FALSE (r.valid);
    EXPECT_EQ (r.level, 0.0f);
    EXPECT_EQ (r.frequency, 0.0f);
}

// After silence, and after a new rate, the tuner starts over: a note 20 cents from the one it read before is shown
// at its own pitch from the first valid reading on, with nothing held, taken into the median or smoothed from before.
TEST (Tuner, SilenceAndPreparationStartOver)
{
    struct Case { const char* name; bool silence; double rate; };
    const Case cases[] = {
        { "silence", true, 48000.0 },
        { "a new rate", false, 96000.0 },
    };
    constexpr double before = 196.0;
    const double after = before * std::pow (2.0, 20.0 / 1200.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig::Tuner tuner;
        tuner.prepare (48000.0);
        ASSERT_TRUE (readAlong (tuner, sine (before, 0.2, 0.5, 48000.0), 48000.0).back().valid);

        if (c.silence)
        {
            const auto readings = readAlong (tuner, sine (before, 0.002, 0.5, 48000.0), 48000.0);
            const auto& r = readings.back();
            EXPECT_FALSE (r.valid);
            EXPECT_NEAR (r.level, 0.002f / std::sqrt (2.0f), 1e-4f);
        }
        else
        {
            tuner.prepare (c.rate);
        }

        const auto readings = readAlong (tuner, sine (after, 0.2, 0.5, c.rate), c.rate);
        ASSERT_TRUE (readings.back().valid);
        for (size_t i = 0; i < readings.size(); ++i)
        {
            if (readings[i].valid)
            {
                EXPECT_NEAR (centsBetween (readings[i].frequency, after), 0.0, 2.0) << i;
            }
        }
    }
}

TEST (Tuner, ALouderPluckHoldsTheLastReadingForTwoCalls)
{
    rig::Tuner tuner;
    tuner.prepare (48000.0);
    const auto quiet = sine (146.83, 0.02 * std::sqrt (2.0), 0.5, 48000.0);
    const auto before = readAlong (tuner, quiet, 48000.0).back();
    ASSERT_TRUE (before.valid);

    // The string plucked again 2.5 times louder and 20 cents sharp: a new attack by its level alone.
    const double sharper = 146.83 * std::pow (2.0, 20.0 / 1200.0);
    const auto loud = sine (sharper, 0.05 * std::sqrt (2.0), 0.3, 48000.0);
    const int hop = 1600;
    std::vector<rig::Tuner::Reading> after;
    for (int call = 0; call < 3; ++call)
    {
        // Each call sees a whole frame of the louder note, so the level jumps once.
        for (int i = 0; i < 8; ++i)
            feed (tuner, loud.data() + (size_t) (i * hop), hop);
        after.push_back (tuner.analyse (440.0f));
    }
    EXPECT_EQ (after[0].frequency, before.frequency);
    EXPECT_EQ (after[1].frequency, before.frequency);
    EXPECT_NEAR (after[0].level, 0.05f, 1e-3f);
    // Analysed afresh: the new pitch alone is the median, and the display moves 60 % of the way to it.
    EXPECT_TRUE (after[2].valid);
    EXPECT_NEAR (centsBetween (after[2].frequency, before.frequency), 12.0, 1.0);
}

TEST (Tuner, LargeStepsShowAtOnceAndSmallDriftsAreSmoothed)
{
    const double start = 220.0;
    struct Case { const char* name; double cents; double expectedShare; };
    const Case cases[] = { { "a step of 40 cents", 40.0, 1.0 }, { "a drift of 1.5 cents", 1.5, 0.3 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig::Tuner t;
        t.prepare (48000.0);
        const float from = readAlong (t, sine (start, 0.1, 0.5, 48000.0), 48000.0).back().frequency;
        ASSERT_NEAR (centsBetween (from, start), 0.0, 0.2);
        // Whole frames of the new pitch at the same level, so no attack empties the median.
        const double target = start * std::pow (2.0, c.cents / 1200.0);
        const auto moved = sine (target, 0.1, 0.3, 48000.0);
        float shown = from;
        for (int call = 0; call < 3; ++call)
        {
            feed (t, moved.data(), 12288);
            shown = t.analyse (440.0f).frequency;
        }
        // The third new estimate makes the new pitch the median of five; the two before it moved nothing.
        const double share = (shown - from) / (target - from);
        EXPECT_NEAR (share, c.expectedShare, 0.05);
    }
}

bool finite (const rig::Tuner::Reading& r)
{
    return std::isfinite (r.frequency) && std::isfinite (r.cents) && std::isfinite (r.level) && (! r.valid || r.frequency > 0.0f);
}

TEST (Tuner, NoiseAndOddSignalsGiveNoNoteAndNothingNonFinite)
{
    std::mt19937 random (5);
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
    struct Case { const char* name; std::function<float (int, double)> sample; bool noteExpected; };
    const Case cases[] = {
        { "white noise", [&] (int, double) { return 0.3f * unit (random); }, false },
        { "DC", [] (int, double) { return 0.4f; }, false },
        { "square wave 110 Hz", [] (int i, double rate) { return std::fmod (i * 110.0 / rate, 1.0) < 0.5 ? 0.3f : -0.3f; }, true },
    };
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (rate));
            rig::Tuner tuner;
            tuner.prepare (rate);
            std::vector<float> signal ((size_t) (0.6 * rate));
            for (size_t i = 0; i < signal.size(); ++i)
                signal[i] = c.sample ((int) i, rate);
            const auto readings = readAlong (tuner, signal, rate);
            for (const auto& r : readings)
                EXPECT_TRUE (finite (r));
            EXPECT_EQ (readings.back().valid, c.noteExpected);
        }
        // Tones above the tracked range, where the first lag searched can sit inside the period's dip.
        for (double hz = 1400.0; hz <= 2000.0; hz += 7.0)
        {
            rig::Tuner tuner;
            tuner.prepare (rate);
            for (const auto& r : readAlong (tuner, sine (hz, 0.2, 0.2, rate), rate))
                ASSERT_TRUE (finite (r)) << hz << " Hz at " << rate;
        }
    }
}

TEST (Tuner, NoteNames)
{
    struct Case { int note; const char* name; };
    const Case cases[] = { { 60, "C" }, { 69, "A" }, { 40, "E" }, { 71, "B" }, { 61, "C#" }, { 0, "C" }, { -1, "B" }, { -14, "A#" } };
    for (const auto& c : cases)
        EXPECT_EQ (rig::Tuner::noteName (c.note), c.name) << c.note;
}

const double pluckedNotes[] = { 41.2, 55.0, 82.41, 110.0, 146.83, 196.0, 246.94, 329.63, 440.0, 659.26, 1000.0 };
const double rates[] = { 44100.0, 48000.0, 96000.0 };

/** The readings of a plucked note fed to a tuner at `rate` after some silence, one per 30 Hz call. */
std::vector<rig::Tuner::Reading> readPluck (const std::vector<float>& note, double rate)
{
    rig::Tuner tuner;
    tuner.prepare (rate);
    readAlong (tuner, std::vector<float> ((size_t) (0.3 * rate)), rate);
    return readAlong (tuner, note, rate);
}

// From the pickup, the third call after the pluck already reads the first partial within a cent.
TEST (Tuner, PluckedStringsReadWithinACentFromTheThirdCall)
{
    for (double rate : rates)
        for (size_t k = 0; k < std::size (pluckedNotes); ++k)
        {
            const double hz = pluckedNotes[k];
            SCOPED_TRACE (juce::String (hz) + " Hz at " + juce::String (rate));
            const auto readings = readPluck (pluckedString (hz, rate, 1.0, (unsigned) k + 1), rate);
            EXPECT_FALSE (readings[0].valid || readings[1].valid); // held after the attack: nothing before it
            for (size_t call = 2; call < readings.size(); ++call)
            {
                ASSERT_TRUE (readings[call].valid) << "call " << call + 1;
                ASSERT_NEAR (centsBetween (readings[call].frequency, hz), 0.0, 1.0) << "call " << call + 1;
            }
        }
}

// Through a high-gain capture the string's fundamental itself wanders by up to 20 cents while the clipping
// eases (its phase, measured on the capture's output, says so), so this asks what a player needs there:
// no octave, fifth or neighbouring-note errors, and a reading on most calls.
TEST (Tuner, PluckedStringsThroughTheCaptureKeepTheirNote)
{
    for (double rate : rates)
        for (size_t k = 0; k < std::size (pluckedNotes); k += 2) // every other note: the capture is slow to run
        {
            const double hz = pluckedNotes[k];
            SCOPED_TRACE (juce::String (hz) + " Hz at " + juce::String (rate));
            const auto played = throughCapture (pluckedString (hz, rate, 0.8, (unsigned) k + 1), rate);
            ASSERT_FALSE (played.empty());
            const auto readings = readPluck (played, rate);
            size_t valid = 0;
            for (size_t call = 2; call < readings.size(); ++call)
                if (readings[call].valid)
                {
                    ++valid;
                    EXPECT_LT (std::abs (centsBetween (readings[call].frequency, hz)), 50.0) << "call " << call + 1;
                }
            EXPECT_GT (2 * valid, readings.size() - 2);
        }
}
} // namespace
