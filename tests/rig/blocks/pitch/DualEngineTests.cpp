#include "rig/blocks/pitch/engine/DualEngine.h"
#include "rig/blocks/pitch/engine/SpliceSearch.h"
#include "tests/rig/blocks/pitch/PitchMeasure.h"
#include "tests/rig/blocks/pitch/PlainBandShifter.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The splice score as the plain loop gives it: each candidate's products and energies, one after another.
double plainScore (const std::vector<float>& ring, int mask, int newest, double current, double ratio, int candidate,
                   int length, int stride)
{
    double products = 0.0, energy = 1e-9;
    for (int t = 1; t <= length; t += stride)
    {
        const float a = ring[(size_t) ((newest - (int) (current + t * ratio)) & mask)];
        const float b = ring[(size_t) ((newest - (int) (candidate + t * ratio)) & mask)];
        products += (double) (a * b);
        energy += (double) (b * b);
    }
    return products / std::sqrt (energy);
}
} // namespace

// The turned-round loops rank the candidates as the plain loop's scores do: the winner of the whole range, and of
// every pair of neighbours, is the plain loop's.
TEST (SpliceSearch, WinnersMatchThePlainLoop)
{
    constexpr int mask = 16383;
    std::vector<float> ring (mask + 1);
    juce::Random random (3);
    for (auto& x : ring)
        x = random.nextFloat() - 0.5f;
    struct Case
    {
        const char* name;
        double current, ratio;
        int first, last, length, stride;
    };
    const Case cases[] = {
        { "up two octaves at 48 kHz", 1500.25, 4.0, 2844, 3996, 480, 2 },
        { "down two octaves at 48 kHz", 4600.7, 0.25, 2104, 3256, 480, 2 },
        { "a fifth up at 96 kHz", 2000.5, 1.4983, 4000, 6304, 960, 4 },
        { "a narrow window", 300.0, 0.9, 50, 60, 16, 2 },
    };
    rig::SpliceSearch search;
    search.prepare (2305, 960, 4 * 960);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int newest = 9000;
        const auto plain = [&] (int j) { return plainScore (ring, mask, newest, c.current, c.ratio, j, c.length, c.stride); };
        int plainWinner = c.first;
        for (int j = c.first; j <= c.last; ++j)
        {
            if (plain (j) > plain (plainWinner))
                plainWinner = j;
            if (j < c.last)
            {
                ASSERT_EQ (search.best (ring, mask, newest, c.current, c.ratio, j, j + 1, c.length, c.stride),
                           plain (j + 1) > plain (j) ? j + 1 : j);
            }
        }
        EXPECT_EQ (search.best (ring, mask, newest, c.current, c.ratio, c.first, c.last, c.length, c.stride), plainWinner);
    }
}

// At ratio 1 the reader never moves: the output is the input 2504 samples late at 48 kHz, with no splice.
TEST (DualEngine, ClassicAtUnityIsAPlainDelay)
{
    rig::DualEngine engine;
    engine.prepare (48000.0);
    juce::Random random (9);
    std::vector<float> in (20000);
    for (auto& x : in)
        x = random.nextFloat() - 0.5f;
    for (int i = 0; i < (int) in.size(); ++i)
    {
        const float y = engine.processClassic (in[(size_t) i], 1.0);
        ASSERT_EQ (y, i >= 2504 ? in[(size_t) i - 2504] : 0.0f) << i;
    }
}

// A 220 Hz sine through either engine comes out at the interval's frequency.
TEST (DualEngine, MeasuredPitchOfBothEngines)
{
    constexpr double rate = 48000.0;
    for (const bool chords : { false, true })
        for (const int semitones : { -12, 7, 12 })
        {
            SCOPED_TRACE (std::string (chords ? "Chords " : "Classic ") + std::to_string (semitones));
            rig::DualEngine engine;
            engine.prepare (rate);
            const double ratio = std::exp2 (semitones / 12.0);
            const auto tone = pitchtest::sine (220.0, rate, 60000);
            std::vector<float> out (tone.size());
            for (size_t i = 0; i < tone.size(); ++i)
                out[i] = engine.process (tone[i], ratio, chords);
            const std::vector<float> settled (out.begin() + 24000, out.end());
            EXPECT_NEAR (pitchtest::dominantHz (settled, rate, 50.0, 1000.0), 220.0 * ratio, 0.01 * 220.0 * ratio);
        }
}

// "Chords" is the band shifter's first oscillator set at the ratio: over a glide from a fourth down to an octave
// up it gives the plain loop's output within -90 dB of its peak, as the band shifter's own test allows.
TEST (DualEngine, ChordsFollowsThePlainLoop)
{
    constexpr double rate = 48000.0;
    constexpr int length = 9600;
    rig::DualEngine engine;
    engine.prepare (rate);
    pitchtest::PlainBandShifter plain (rate);
    const auto input = pitchtest::plucks (rate, length);
    std::vector<float> out (length), reference (length);
    for (int i = 0; i < length; ++i)
    {
        const double ratio = rig::DualEngine::ratioOf (-5.0 + 17.0 * i / length);
        out[(size_t) i] = engine.process (input[(size_t) i], ratio, true);
        reference[(size_t) i] = plain.process (input[(size_t) i], (float) ratio, 1.0f, 1.0f, 0.0f);
    }
    EXPECT_LT (pitchtest::relativeError (out, reference), 3e-5);
}

// A shifted copy at level 0 makes no sound, yet the engine moves on as if heard: once the level is up, the output
// is the one of an engine that made its sound all along, to the bit.
TEST (DualEngine, AtLevelZeroTheEngineMovesOnAsIfHeard)
{
    constexpr double rate = 48000.0;
    constexpr int length = 9600;
    const auto input = pitchtest::plucks (rate, length);
    for (const bool chords : { false, true })
    {
        SCOPED_TRACE (chords ? "Chords" : "Classic");
        rig::DualEngine heard, skipped;
        heard.prepare (rate);
        skipped.prepare (rate);
        for (int i = 0; i < length; ++i)
        {
            const double ratio = rig::DualEngine::ratioOf (7.0 * i / length);
            const float level = i < length / 2 ? 0.0f : 1.0f;
            const float expected = heard.process (input[(size_t) i], ratio, chords);
            const float out = skipped.processAtLevel (input[(size_t) i], ratio, chords, level);
            ASSERT_EQ (out, level * expected) << i;
        }
    }
}
