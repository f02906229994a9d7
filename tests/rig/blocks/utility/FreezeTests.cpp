#include "rig/blocks/utility/FreezeBlock.h"
#include "rig/blocks/utility/UtilityParams.h"
#include "rig/model/RigRuntime.h"
#include "tests/rig/blocks/NamedParams.h"
#include "tests/rig/blocks/TailTypes.h"
#include "tests/rig/blocks/pitch/PitchMeasure.h"
#include "tests/rig/model/BypassFade.h"
#include "tests/support/TonePhasor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>

namespace
{
using StereoSource = std::function<std::pair<float, float> (long long)>;

struct FreezeRun
{
    explicit FreezeRun (double sampleRate, std::initializer_list<std::pair<const char*, float>> settings = {},
                        int bufferSize = 64)
        : rate (sampleRate), blockSize (bufferSize), buffer (2, bufferSize)
    {
        for (const auto& [id, value] : settings)
            tailtest::set (*block, id, value);
        block->prepare (rate, blockSize);
    }

    /** Runs `samples` samples of `input` (rounded up to whole buffers) and appends the output to `left`/`right`. */
    void run (long long samples, const StereoSource& input)
    {
        for (long long done = 0; done < samples; done += blockSize)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto [l, r] = input (n + i);
                buffer.setSample (0, i, l);
                buffer.setSample (1, i, r);
            }
            block->process (buffer, blockSize, { rate, 120.0 });
            for (int i = 0; i < blockSize; ++i)
            {
                left.push_back (buffer.getSample (0, i));
                right.push_back (buffer.getSample (1, i));
            }
            n += blockSize;
        }
    }

    double rate;
    int blockSize;
    std::unique_ptr<rig::FreezeBlock> block = std::make_unique<rig::FreezeBlock> (tailtest::typeOf ("util_freeze"));
    juce::AudioBuffer<float> buffer;
    std::vector<float> left, right;
    long long n = 0;
};

StereoSource sineInput (double hz, double rate, float amplitude = 0.5f)
{
    return [=] (long long i) {
        const auto x = amplitude * (float) std::sin (2.0 * M_PI * hz * (double) i / rate);
        return std::pair<float, float> { x, x };
    };
}

StereoSource noiseInput()
{
    return [] (long long i) {
        const auto x = 0.4f * std::sin ((float) i * 0.37f) * std::sin ((float) i * 0.0013f) + 0.1f * std::sin ((float) i * 2.1f);
        return std::pair<float, float> { x, -0.5f * x };
    };
}
} // namespace

TEST (Freeze, NamedIndicesFindTheirParameters)
{
    using namespace rig::utilityParam;
    blocktest::expectNamedParams ({ { "util_freeze", freeze::mode, "mode" }, { "util_freeze", freeze::effect, "effect" },
                                    { "util_freeze", freeze::dry, "dry" }, { "util_freeze", freeze::channels, "canais" } });
}

// 8192-point frames four hops deep, 16384 above 60 kHz. Heard from a press at the start of a hop: the first frame
// sounds a hop later; a note within the last frame's span before the press is held, one ended before both
// frames began is not.
TEST (Freeze, FrameSizesByRate)
{
    struct Case
    {
        double rate;
        int fftSize, hop;
    };
    for (const auto& c : { Case { 44100.0, 8192, 2048 }, Case { 48000.0, 8192, 2048 }, Case { 60000.0, 8192, 2048 },
                           Case { 60001.0, 16384, 4096 }, Case { 96000.0, 16384, 4096 } })
    {
        SCOPED_TRACE (c.rate);
        const long long press = 8LL * c.hop;
        const auto held = [&] (long long from, long long to) {
            rig::SpectralFreeze engine;
            engine.prepare (c.rate);
            std::vector<float> out;
            for (long long t = 0; t < press + 2LL * c.hop; ++t)
            {
                if (t == press)
                    engine.capture();
                const float x = t >= from && t < to ? 0.3f * (float) std::sin (2.0 * M_PI * 440.0 * (double) t / c.rate) : 0.0f;
                out.push_back (engine.step (x));
            }
            return out;
        };
        const auto late = held (press - c.fftSize + 64, press - c.fftSize / 2);
        EXPECT_TRUE (std::all_of (late.begin(), late.begin() + press + c.hop + 1, [] (float v) { return v == 0.0f; }));
        EXPECT_NE (late[(size_t) (press + c.hop + 1)], 0.0f);
        const auto early = held (0, press - c.fftSize - c.hop - 64);
        EXPECT_TRUE (std::all_of (early.begin(), early.end(), [] (float v) { return v == 0.0f; }));
    }
}

// With the frozen sound at 0 the output is the input times the dry gain, in every state: exactly the input
// at "dry" 100; at a lower "dry" the gain falls with the envelope and holds once the envelope passes a quarter.
TEST (Freeze, WithoutTheFrozenSoundOnlyTheDryGainActs)
{
    for (const float dry : { 100.0f, 40.0f, 0.0f })
    {
        SCOPED_TRACE (dry);
        FreezeRun f (48000.0, { { "effect", 0 }, { "dry", dry } });
        const auto input = noiseInput();
        for (const bool on : { false, true, false, true })
        {
            f.block->setLiveOn (on);
            f.run (24000, input);
        }
        for (size_t i = 0; i < f.left.size(); ++i)
        {
            const auto [l, r] = input ((long long) i);
            if (dry == 100.0f)
            {
                ASSERT_EQ (f.left[i], l) << i;
                ASSERT_EQ (f.right[i], r) << i;
            }
            else if (i >= 30000 && i < 48000)
            {
                // On and settled: the reduced level.
                const float gain = 1.0f + (dry / 100.0f - 1.0f);
                ASSERT_EQ (f.left[i], l * gain) << i;
            }
        }
    }
}

// With "dry" 0 the live signal is gone once the envelope passes 0.25: about 0.29 of the attack time.
TEST (Freeze, DryZeroSilencesTheLiveSignalAtAQuarterOfTheEnvelope)
{
    struct Case
    {
        float mode;
        double attack;
    };
    for (const auto& c : { Case { 0, 0.03 }, Case { 1, 1.2 }, Case { 2, 0.03 } })
    {
        SCOPED_TRACE (c.mode);
        FreezeRun f (48000.0, { { "effect", 0 }, { "dry", 0 }, { "mode", c.mode } });
        f.block->setLiveOn (false);
        f.block->reset();
        f.block->setLiveOn (true);
        const auto gone = (size_t) std::ceil (-std::log (0.75) * c.attack * 48000.0);
        f.run ((long long) gone + 200, noiseInput());
        EXPECT_NE (f.left[gone - 20], 0.0f);
        for (size_t i = gone + 1; i < f.left.size(); ++i)
            ASSERT_EQ (f.left[i], 0.0f) << i;
    }
}

// A bin-centred sine held through a press comes back at its own frequency and, once faded in and a frame
// deep, at its own amplitude.
TEST (Freeze, ABinCentredSineComesBackWhole)
{
    struct Case
    {
        double rate;
        int bin, fftSize;
        float channels;
    };
    for (const auto& c : { Case { 48000.0, 100, 8192, 1 }, Case { 48000.0, 60, 8192, 0 }, Case { 96000.0, 200, 16384, 1 } })
    {
        SCOPED_TRACE (c.rate);
        const double hz = c.bin * c.rate / c.fftSize;
        FreezeRun f (c.rate, { { "effect", 100 }, { "dry", 0 }, { "canais", c.channels } });
        f.block->setLiveOn (false);
        const auto tone = sineInput (hz, c.rate, 0.5f);
        f.run ((long long) (0.5 * c.rate), tone);
        f.block->setLiveOn (true);
        const size_t press = f.left.size();
        f.run ((long long) (0.6 * c.rate), tone);
        const std::vector<float> held (f.left.begin() + (long) press + (long) (0.35 * c.rate), f.left.end());
        EXPECT_NEAR (pitchtest::dominantHz (held, c.rate, 200.0, 2000.0), hz, 1e-3 * hz);
        const double amplitude = 2.0 * pitchtest::componentAt (held, hz, c.rate) / (0.5 * (double) held.size());
        EXPECT_NEAR (amplitude, 0.5, 0.005);
    }
}

// A press on silence holds silence; so does a new block, which starts on, until it is switched off and on.
TEST (Freeze, ASilentSnapshotHoldsSilence)
{
    FreezeRun f (48000.0, { { "effect", 100 }, { "dry", 0 } });
    const auto tone = sineInput (440.0, 48000.0);
    f.run (48000, tone);
    for (size_t i = 2000; i < f.left.size(); ++i)
        ASSERT_EQ (f.left[i], 0.0f) << i;

    f.block->setLiveOn (false);
    f.run (4800, tone);
    f.block->setLiveOn (true);
    f.run (24000, tone);
    EXPECT_GT (*std::max_element (f.left.end() - 4800, f.left.end()), 0.3f);
}

// In mono one engine freezes the average of both channels and both get it.
TEST (Freeze, MonoFreezesTheAverage)
{
    constexpr double rate = 48000.0;
    const double lowHz = 40 * rate / 8192, highHz = 90 * rate / 8192;
    FreezeRun f (rate, { { "effect", 100 }, { "dry", 0 }, { "canais", 0 } });
    f.block->setLiveOn (false);
    const StereoSource input = [&] (long long i) {
        return std::pair<float, float> { 0.4f * (float) std::sin (2.0 * M_PI * lowHz * (double) i / rate),
                                         0.4f * (float) std::sin (2.0 * M_PI * highHz * (double) i / rate) };
    };
    f.run (24000, input);
    f.block->setLiveOn (true);
    f.run (48000, input);
    const std::vector<float> held (f.left.end() - 16384, f.left.end());
    EXPECT_EQ (held, std::vector<float> (f.right.end() - 16384, f.right.end()));
    for (const double hz : { lowHz, highHz })
        EXPECT_NEAR (2.0 * pitchtest::componentAt (held, hz, rate) / (0.5 * (double) held.size()), 0.2, 0.005) << hz;
}

// A press's analysis runs in the first half of the first hop whose sixteenth the press has not passed, and the
// first frame sounds from that hop's end: within one hop of an early press, within two of any. The input stops at
// the press, so the live signal is silent and whatever sounds after it is the frozen one. Stereo, so that the
// right channel shows the staggered engine, whose hops run half a hop later.
TEST (Freeze, TheFirstFrameSoundsAtTheEndOfTheHopItsAnalysisRunsIn)
{
    for (const double rate : { 48000.0, 96000.0 })
    {
        const int hop = rate > 60000.0 ? 4096 : 2048;
        for (const int pressAt : { 0, hop / 16 - 64, hop / 16, hop / 16 + 64, hop / 2, hop - 64 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, press at " + juce::String (pressAt));
            FreezeRun f (rate, { { "effect", 100 }, { "dry", 0 }, { "canais", 1 } });
            f.block->setLiveOn (false);
            f.block->reset();
            const long long press = 4LL * hop + pressAt;
            const auto chordUntilPress = [&] (long long i) {
                const auto x = i < press ? 0.3f * (float) (std::sin (2.0 * M_PI * 300.0 * (double) i / rate)
                                                           + std::sin (2.0 * M_PI * 450.0 * (double) i / rate))
                                         : 0.0f;
                return std::pair<float, float> { x, x };
            };
            f.run (press, chordUntilPress);
            f.block->setLiveOn (true);
            f.run (3LL * hop, chordUntilPress);

            for (const int channel : { 0, 1 })
            {
                SCOPED_TRACE (channel == 0 ? "left" : "right, staggered");
                const auto& out = channel == 0 ? f.left : f.right;
                const long long stagger = channel == 0 ? 0 : hop / 2;
                const long long placeInHop = (press + stagger) % hop;
                const long long analysisHopStart = press - placeInHop + (placeInHop <= hop / 16 ? 0 : hop);
                // The frame's first sample is silent: the window starts at 0.
                const long long firstSound = analysisHopStart + hop + 1;
                ASSERT_LE (firstSound - press, 2LL * hop + 1);
                if (placeInHop <= hop / 16)
                {
                    EXPECT_LE (firstSound - press, (long long) hop + 1);
                }
                EXPECT_TRUE (std::all_of (out.begin() + press, out.begin() + firstSound, [] (float v) { return v == 0.0f; }))
                    << "nothing before the frame";
                EXPECT_NE (out[(size_t) firstSound], 0.0f);
            }
        }
    }
}

// Through the rig's slot runner: switched off, the freeze keeps sounding and fades over the mode's release;
// a mode beyond the table acts as its nearest row. Heard on a held note with the live signal muted (it stays
// muted while the fade is above a quarter), against the same freeze left on: the held frames are the same, so
// what the two outputs differ by is the fade alone.
TEST (Freeze, SwitchedOffInTheRigItFadesOverItsRelease)
{
    struct Case
    {
        float mode;
        double release;
    };
    for (const auto& c : { Case { 0, 0.25 }, Case { 1, 2.0 }, Case { 2, 0.6 }, Case { 7, 0.6 }, Case { -2, 0.25 } })
    {
        SCOPED_TRACE (c.mode);
        constexpr double rate = 48000.0, hz = 441.0;
        constexpr int blockSize = 64;
        const auto note = sineInput (hz, rate);
        // Off over a second of the note, then on for eight seconds: it holds the note. Then 0.2 s more, switched
        // off for them or not.
        const auto heldNote = [&] (bool switchOff, std::unique_ptr<rig::FreezeBlock>* kept) {
            rig::RigRuntime runtime (rate, blockSize);
            FreezeRun f (rate, { { "mode", c.mode }, { "dry", 0 } });
            juce::AudioBuffer<float> buffer (2, blockSize);
            std::vector<float> out;
            long long n = 0;
            const auto runFor = [&] (double seconds) {
                for (int b = 0; b < (int) (seconds * rate) / blockSize; ++b, n += blockSize)
                {
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const auto [l, r] = note (n + i);
                        buffer.setSample (0, i, l);
                        buffer.setSample (1, i, r);
                    }
                    runtime.runSlot (f.block.get(), buffer, blockSize, { rate, 120.0 });
                    out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
                }
            };
            f.block->setLiveOn (false);
            runFor (1.0);
            f.block->setLiveOn (true);
            runFor (8.0);
            f.block->setLiveOn (! switchOff);
            runFor (0.2);
            if (kept != nullptr)
                *kept = std::move (f.block);
            return out;
        };
        std::unique_ptr<rig::FreezeBlock> fading;
        const auto off = heldNote (true, &fading), on = heldNote (false, nullptr);
        // The note's level over the last 10 ms (whole cycles of 441 Hz), whose mean fade is that 5 ms before the end.
        const auto level = [&] (const std::vector<float>& out) { return std::abs (capture_test::phasorAt (out, out.size() - 480, 480, hz, rate)); };
        ASSERT_GT (level (on), 0.05);
        const double seconds = (0.2 * rate / blockSize * blockSize - 240) / rate;
        EXPECT_NEAR (level (off) / level (on), std::exp (-seconds / c.release), 2e-3);
        EXPECT_EQ (rig::bypassFadeOf (*fading), 0.0f);
    }
}


namespace
{
struct Partial
{
    double hz;
    float amplitude;
};
using Chord = std::vector<Partial>;

float chordAt (const Chord& chord, long long i, double rate)
{
    float x = 0.0f;
    for (const auto& p : chord)
        x += p.amplitude * (float) std::sin (2.0 * M_PI * p.hz * (double) i / rate);
    return x;
}

/** The sine of `hz` in out[start, start + length) as amplitude and phase referred to sample 0, Hann-weighted so
    that partials a few bins away leak nothing measurable into it. */
std::complex<double> partialIn (const std::vector<float>& out, long long start, long long length, double hz, double rate)
{
    std::complex<double> sum;
    for (long long n = start; n < start + length; ++n)
        sum += (double) out[(size_t) n] * (0.5 - 0.5 * std::cos (2.0 * M_PI * (double) (n - start) / (double) length))
             * std::polar (1.0, -2.0 * M_PI * hz * (double) n / rate);
    return sum * (2.0 / (0.5 * (double) length)) * std::complex<double> (0.0, 1.0);
}

/** The largest step from one sample to the next that the chord's sines can take. */
double steepestStep (const Chord& chord, double rate)
{
    double step = 0.0;
    for (const auto& p : chord)
        step += 2.0 * M_PI * p.hz / rate * p.amplitude;
    return step;
}
} // namespace

// A held chord comes back as the chord: each partial at its own frequency, level and a steady phase, and nothing
// else beside them; through a first press and a second one on another chord, at both frame sizes and on both
// sides of a staggered pair, without a click anywhere. The partials lie between bins and spread over the runs
// of bins the analysis and the frames are made in, so that a transform step, a run of bins or a phase advance
// gone wrong breaks a partial or adds what was not played. The second press takes over where a press does.
TEST (Freeze, AHeldChordComesBackPartialByPartial)
{
    const Chord chords[] = { { { 110.3, 0.25f }, { 731.7, 0.15f }, { 3456.2, 0.1f }, { 7321.9, 0.05f }, { 15011.4, 0.02f } },
                             { { 164.9, 0.2f }, { 1333.3, 0.15f }, { 5123.4, 0.1f }, { 11200.7, 0.04f }, { 19876.5, 0.02f } } };
    for (const double rate : { 48000.0, 96000.0 })
        for (const bool staggered : { false, true })
        {
            SCOPED_TRACE (std::to_string (rate) + (staggered ? " staggered" : ""));
            const int size = rate > 60000.0 ? 16384 : 8192, hop = size / 4;
            const long long presses[] = { 3LL * size + 777, 3LL * size + 777 + 16LL * hop + 1500 };
            const long long total = presses[1] + 16LL * hop;
            // The second chord alone fills both frames of the second press.
            const auto input = [&] (long long t) { return chordAt (chords[t < presses[1] - size - hop - 64 ? 0 : 1], t, rate); };

            const auto render = [&] (bool pressTwice) {
                rig::SpectralFreeze engine;
                engine.prepare (rate, staggered);
                std::vector<float> out;
                out.reserve ((size_t) total);
                for (long long t = 0; t < total; ++t)
                {
                    if (t == presses[0] || (pressTwice && t == presses[1]))
                        engine.capture();
                    out.push_back (engine.step (input (t)));
                }
                return out;
            };
            const auto out = render (true);

            for (int c = 0; c < 2; ++c)
            {
                SCOPED_TRACE (c == 0 ? "first press" : "second press");
                // Eight hops from two hops after the press: the snapshot has taken over and its frames fill the
                // overlap; the next press is further on.
                const long long from = presses[c] + 6LL * hop, length = 8LL * hop;
                std::vector<float> expected ((size_t) total, 0.0f);
                double peak = 0.0, worst = 0.0;
                for (const auto& p : chords[c])
                {
                    SCOPED_TRACE (p.hz);
                    const auto earlier = partialIn (out, from, length / 2, p.hz, rate);
                    const auto later = partialIn (out, from + length / 2, length / 2, p.hz, rate);
                    EXPECT_NEAR (std::abs (earlier), p.amplitude, 2e-3 * p.amplitude);
                    EXPECT_NEAR (std::abs (later), p.amplitude, 2e-3 * p.amplitude);
                    // A frequency off by 10 mHz turns the phase by 0.03 radians from one half to the other.
                    EXPECT_LT (std::abs (std::arg (later / earlier)), 3e-3);
                    const auto whole = partialIn (out, from, length, p.hz, rate);
                    for (long long n = from; n < from + length; ++n)
                        expected[(size_t) n] += (float) std::real (whole * std::polar (1.0, 2.0 * M_PI * p.hz * (double) n / rate - M_PI / 2));
                }
                for (long long n = from; n < from + length; ++n)
                {
                    peak = std::max (peak, (double) std::abs (expected[(size_t) n]));
                    worst = std::max (worst, (double) std::abs (out[(size_t) n] - expected[(size_t) n]));
                }
                EXPECT_LT (worst, 1e-3 * peak) << "beside the partials";
            }

            double steepest = 0.0;
            for (size_t n = 1; n < out.size(); ++n)
                steepest = std::max (steepest, (double) std::abs (out[n] - out[n - 1]));
            EXPECT_LT (steepest, steepestStep (chords[0], rate) + steepestStep (chords[1], rate));

            // Against the same run without the second press: the new snapshot's first frame sounds a hop after the
            // first hop whose sixteenth the press has not passed, one sample on, as its window starts at 0 (and a few
            // more, while the window is too small for the two spectra to round apart).
            const auto once = render (false);
            const long long placeInHop = (presses[1] + (staggered ? hop / 2 : 0)) % hop;
            const long long taken = presses[1] - placeInHop + (placeInHop <= hop / 16 ? 0 : hop) + hop + 1;
            const auto differs = std::mismatch (out.begin(), out.end(), once.begin()).first - out.begin();
            EXPECT_GE (differs, taken);
            EXPECT_LT (differs, taken + hop / 16);
        }
}
