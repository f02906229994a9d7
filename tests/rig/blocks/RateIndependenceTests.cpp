// A player who changes the host rate hears the same capture and the same response: one tone played through the
// real files at 44.1, 48 and 96 kHz keeps its level and the balance of its harmonics.

#include "rig/model/Block.h"
#include "rig/model/BlockRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace
{
// Whole periods at every rate tested: 441, 480 and 960 samples.
constexpr double toneHz = 100.0;
constexpr int tonePartials = 6;
constexpr int measuredHarmonics = 40;
constexpr double measuredSeconds = 0.3;
// Harmonics this far below the strongest are too quiet to weigh in the balance a player hears.
constexpr double audibleRangeDb = 30.0;
constexpr double rates[] = { 44100.0, 48000.0, 96000.0 };
constexpr double referenceRate = 48000.0;

/** A guitar-like note: a 100 Hz tone whose partials fall off as 1/k, peaking near -6 dBFS. */
float guitarNote (long long n, double rate)
{
    double sum = 0.0;
    for (int k = 1; k <= tonePartials; ++k)
        sum += 0.2 / k * std::sin (2.0 * M_PI * toneHz * k * (double) n / rate + 0.7 * k);
    return (float) sum;
}

/** What one output channel sounds like: its RMS level and each harmonic of the tone, in dB. */
struct Sound
{
    double levelDb = 0.0;
    std::vector<double> harmonicDb;
};

Sound measure (const std::vector<float>& samples, double rate)
{
    // Folded onto one period, the steady sound keeps its harmonics and loses what is not periodic.
    const int period = (int) std::lround (rate / toneHz);
    std::vector<double> folded ((size_t) period, 0.0);
    double energy = 0.0;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        folded[i % (size_t) period] += samples[i];
        energy += (double) samples[i] * samples[i];
    }
    const double periods = (double) samples.size() / period;

    Sound sound;
    sound.levelDb = 10.0 * std::log10 (energy / (double) samples.size());
    for (int h = 1; h <= measuredHarmonics; ++h)
    {
        std::complex<double> sum;
        for (int i = 0; i < period; ++i)
            sum += folded[(size_t) i] * std::polar (1.0, -2.0 * M_PI * h * i / period);
        sound.harmonicDb.push_back (20.0 * std::log10 (std::abs (sum) * 2.0 / (period * periods) + 1e-12));
    }
    return sound;
}

/** The tone through a block of `typeId` holding `file`, prepared at `rate`: both channels once settled. */
std::vector<Sound> playTone (const char* typeId, const juce::File& file, double rate, double settleSeconds)
{
    constexpr int blockSize = 256;
    auto block = rig::BlockRegistry::find (typeId)->create();
    block->prepare (rate, blockSize);
    EXPECT_EQ (block->loadFile (file).portuguese(), "");

    const auto settle = (long long) (settleSeconds * rate);
    const auto total = settle + (long long) (measuredSeconds * rate);
    std::vector<std::vector<float>> kept (2);
    juce::AudioBuffer<float> buffer (2, blockSize);
    const rig::ProcessInfo info { rate, 120.0 };
    for (long long start = 0; start < total; start += blockSize)
    {
        const int count = (int) std::min<long long> (blockSize, total - start);
        for (int i = 0; i < count; ++i)
        {
            const float x = guitarNote (start + i, rate);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        block->process (buffer, count, info);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < count; ++i)
                if (start + i >= settle)
                    kept[(size_t) ch].push_back (buffer.getSample (ch, i));
    }
    return { measure (kept[0], rate), measure (kept[1], rate) };
}

/** Plays the tone at every rate and holds each against the block at 48 kHz. */
void expectSameAtEveryRate (const char* typeId, const juce::File& file, double settleSeconds)
{
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
    const auto reference = playTone (typeId, file, referenceRate, settleSeconds);
    for (const double rate : rates)
    {
        if (rate == referenceRate)
            continue;
        SCOPED_TRACE (juce::String (rate / 1000.0) + " kHz");
        const auto sound = playTone (typeId, file, rate, settleSeconds);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE (ch == 0 ? "left" : "right");
            const auto& ref = reference[ch];
            EXPECT_NEAR (sound[ch].levelDb, ref.levelDb, 0.5) << "level";
            const double strongest = *std::max_element (ref.harmonicDb.begin(), ref.harmonicDb.end());
            for (size_t h = 0; h < ref.harmonicDb.size(); ++h)
            {
                if (ref.harmonicDb[h] > strongest - audibleRangeDb)
                {
                    EXPECT_NEAR (sound[ch].harmonicDb[h] - sound[ch].levelDb, ref.harmonicDb[h] - ref.levelDb, 1.0)
                        << "harmonic " << h + 1 << " against the level";
                }
            }
        }
    }
}

const juce::File testData (TARVOLEN_TESTDATA);
} // namespace

// The shared captures are trained at 48 kHz and do not say so.
TEST (SameAtEveryRate, Captures)
{
    for (const char* name : { "standard-a.nam", "standard-b.nam", "lite.nam", "feather.nam", "wide-20.nam", "wide-24.nam" })
    {
        SCOPED_TRACE (name);
        expectSameAtEveryRate ("nam", testData.getChildFile ("nam").getChildFile (name), 0.2);
    }
}

// The room rings for about 3.3 s: the tone is measured once the whole response has heard it.
TEST (SameAtEveryRate, ImpulseResponse)
{
    expectSameAtEveryRate ("ir", testData.getChildFile ("ir/room-stereo-48k-24bit.wav"), 3.5);
}
