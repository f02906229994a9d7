#include "rig/dsp/TestSound.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
std::vector<float> render (rig::dsp::TestSound& sound, int numSamples)
{
    std::vector<float> out ((size_t) numSamples);
    sound.render (out.data(), numSamples);
    return out;
}

/** A whole play from its start, and a second of silence after it. */
std::vector<float> wholePlay (double rate)
{
    rig::dsp::TestSound sound;
    sound.prepare (rate);
    sound.start();
    return render (sound, (int) (6.5 * rate));
}

double rms (const std::vector<float>& x, double rate, double fromSeconds, double toSeconds)
{
    double sum = 0.0;
    const auto from = (size_t) (fromSeconds * rate), to = (size_t) (toSeconds * rate);
    for (size_t n = from; n < to; ++n)
        sum += (double) x[n] * x[n];
    return std::sqrt (sum / (double) (to - from));
}

/** The level of the change from one sample to the next over `length` samples from `start`: a fresh pluck's noise
    raises it, strings that have rung a while have lost the upper harmonics that make it. */
double brightness (const std::vector<float>& x, std::int64_t start, int length)
{
    double sum = 0.0;
    for (auto n = start; n < start + length; ++n)
        sum += std::pow ((double) x[(size_t) n] - x[(size_t) n - 1], 2.0);
    return std::sqrt (sum / length);
}

struct Peak
{
    double hz, db;
};

/** The spectral peaks of x[from, to) between `lowHz` and `highHz`, each located between the bins of a finely
    padded transform, with its level against the loudest peak of the whole spectrum. */
std::vector<Peak> peaks (const std::vector<float>& x, double rate, double fromSeconds, double toSeconds, double lowHz, double highHz)
{
    constexpr int order = 20, size = 1 << order;
    std::vector<float> spectrum ((size_t) (2 * size), 0.0f);
    const auto from = (size_t) (fromSeconds * rate), length = (size_t) (toSeconds * rate) - from;
    for (size_t n = 0; n < length; ++n)
        spectrum[n] = x[from + n] * (float) (0.5 - 0.5 * std::cos (2.0 * M_PI * (double) n / (double) length));
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (spectrum.data());
    const float loudest = *std::max_element (spectrum.begin() + 1, spectrum.begin() + size / 2);
    std::vector<Peak> found;
    for (auto k = (size_t) (lowHz * size / rate); k < (size_t) (highHz * size / rate); ++k)
        if (spectrum[k] > spectrum[k - 1] && spectrum[k] >= spectrum[k + 1])
        {
            const double a = std::log (spectrum[k - 1]), b = std::log (spectrum[k]), c = std::log (spectrum[k + 1]);
            found.push_back ({ ((double) k + 0.5 * (a - c) / (a - 2.0 * b + c)) * rate / size,
                               20.0 * std::log10 (spectrum[k] / loudest) });
        }
    return found;
}

double cents (double hz, double reference)
{
    return 1200.0 * std::log2 (hz / reference);
}

// The open E major chord: E2, B2, E3, G#3, B3, E4.
constexpr double chordHz[] = { 82.41, 123.47, 164.81, 207.65, 246.94, 329.63 };

TEST (TestSound, TheFirstSampleIsTheFirstPluckNoise)
{
    // The first noise value from the generator's starting state, through the pluck's smoothing and the output gain.
    const std::uint32_t x = 22222u * 1664525u + 1013904223u;
    const float u = (float) ((x >> 9) & 0x7FFF) / 16384.0f - 1.0f;
    const auto play = wholePlay (48000.0);
    EXPECT_FLOAT_EQ (play[0], 0.16f * 0.4f * u);
    EXPECT_NEAR (play[0], -0.0442852f, 1e-6f);
}

// Each string sounds in tune within 10 cents (its ring is a whole number of samples), heard in the spectrum of the second strum's ring; and nothing else
// rings there loud but the strings' harmonics. The three upper strings share their pitch with harmonics of the
// lower ones, so a string of theirs out of tune shows as a peak no string explains. A second prepare sizes the
// strings anew.
TEST (TestSound, EachStringRingsInTune)
{
    for (const double rate : { 48000.0, 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        rig::dsp::TestSound sound;
        sound.prepare (rate == 48000.0 ? 44100.0 : 48000.0);
        sound.prepare (rate);
        sound.start();
        const auto play = render (sound, (int) (5.5 * rate));
        const auto found = peaks (play, rate, 2.2, 5.5, 60.0, 350.0);

        for (const double hz : chordHz)
        {
            SCOPED_TRACE (hz);
            const auto nearest = std::min_element (found.begin(), found.end(), [hz] (const Peak& a, const Peak& b) {
                return std::abs (a.hz - hz) < std::abs (b.hz - hz);
            });
            ASSERT_NE (nearest, found.end());
            EXPECT_LT (std::abs (cents (nearest->hz, hz)), 10.0) << nearest->hz;
            EXPECT_GT (nearest->db, -40.0);
        }
        for (const auto& peak : found)
        {
            if (peak.db < -30.0)
                continue;
            double closest = 1e9;
            for (const double hz : chordHz)
                for (int harmonic = 1; harmonic * hz < 400.0; ++harmonic)
                    closest = std::min (closest, std::abs (cents (peak.hz, harmonic * hz)));
            EXPECT_LT (closest, 15.0) << peak.hz << " Hz at " << peak.db << " dB";
        }
    }
}

// Two strums, at 0 and 2 s, each string 25 ms after the one below it: every pluck's noise brightens the output at
// its own sample. The play's last sample is the one at 5.5 s, by when the ring has died away; zeros follow.
TEST (TestSound, TwoStrumsAndSilenceAfterFiveAndAHalfSeconds)
{
    for (const double rate : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        const auto play = wholePlay (rate);
        for (const double strum : { 0.0, 2.0 })
            for (int string = strum == 0.0 ? 1 : 0; string < 6; ++string)
            {
                const auto pluck = (std::int64_t) ((strum + 0.025 * string) * rate);
                EXPECT_GT (brightness (play, pluck, 300), 1.3 * brightness (play, pluck - 301, 300)) << strum << " s, string " << string;
            }

        const auto last = (size_t) (5.5 * rate);
        const auto sounding = std::find_if (play.rbegin(), play.rend(), [] (float s) { return s != 0.0f; });
        EXPECT_EQ (play.rend() - sounding - 1, (long) last);
        EXPECT_LT (rms (play, rate, 5.4, 5.5), 0.01 * rms (play, rate, 2.2, 2.3));
    }

    rig::dsp::TestSound sound;
    sound.prepare (48000.0);
    sound.start();
    render (sound, 264000);
    EXPECT_TRUE (sound.isActive());
    render (sound, 1);
    EXPECT_FALSE (sound.isActive());
}

TEST (TestSound, ASecondPlaySoundsDifferent)
{
    rig::dsp::TestSound sound;
    sound.prepare (48000.0);
    sound.start();
    const auto first = render (sound, 9600);
    sound.start();
    const auto second = render (sound, 9600);
    EXPECT_NE (first, second);

    // Preparing again stops it.
    sound.prepare (44100.0);
    EXPECT_FALSE (sound.isActive());
}
} // namespace
