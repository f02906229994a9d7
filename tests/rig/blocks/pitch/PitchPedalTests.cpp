#include "rig/blocks/pitch/PitchPedal.h"
#include "tests/rig/blocks/TailTypes.h"
#include "tests/rig/blocks/TestRate.h"
#include "tests/rig/blocks/pitch/PitchMeasure.h"
#include "tests/rig/blocks/pitch/PlainBandShifter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using blocktest::rate;

/** Runs `samples` one-sample buffers of silence. */
void runSilentSamples (rig::FxBlock& block, int samples)
{
    juce::AudioBuffer<float> buffer (2, 1);
    for (int i = 0; i < samples; ++i)
    {
        buffer.clear();
        block.process (buffer, 1, { rate, 120.0 });
    }
}
} // namespace

// Where each mode puts the voice for a pedal position, and how much of the dry signal stays: the first
// sample of an impulse after silence shows the dry gain alone, since the shifted voice trails it, and a note
// less that dry part is the voice, at the pitch the mode puts it.
TEST (PitchPedal, ModesPositionsAndMixes)
{
    struct Case
    {
        const char* name;
        float mode, position, mix;
        double semitones, ratio, dryGain;
    };
    const Case cases[] = {
        { "+2 oitavas at the toe reaches the upper limit", 0, 100, 100, 24, 4.0, 0.0 },
        { "+1 oitava half way", 1, 50, 100, 6, std::exp2 (0.5), 0.0 },
        { "sweep at mix 0 is dry", 1, 100, 0, 12, 2.0, 1.0 },
        { "sweep at mix 40", 7, 100, 40, -12, 0.5, 0.6 },
        { "dive bomb at two thirds reaches the lower limit", 9, 200.0f / 3.0f, 100, -24, 0.25, 0.0 },
        { "dive bomb stays at the limit to the toe", 9, 100, 100, -36, 0.25, 0.0 },
        { "harmony at the heel is an octave below", 10, 0, 100, -12, 0.5, 1.0 },
        { "harmony half way is unison", 10, 50, 100, 0, 1.0, 1.0 },
        { "harmony at the toe is an octave above", 10, 100, 100, 12, 2.0, 1.0 },
        { "harmony +3m/+3a half way", 17, 50, 70, 3.5, std::exp2 (3.5 / 12.0), 1.0 },
        { "shallow detune ignores the position", 19, 30, 100, 0.1, std::exp2 (0.1 / 12.0), 1.0 },
        { "deep detune ignores the position", 20, 90, 100, 0.25, std::exp2 (0.25 / 12.0), 1.0 },
        { "a mode above 20 acts as 20", 27, 10, 100, 0.25, std::exp2 (0.25 / 12.0), 1.0 },
        { "a mode below 0 acts as 0", -3, 100, 100, 24, 4.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto block = tailtest::makeBlock ("pitch_whammy", rate, 64);
        tailtest::set (*block, "mode", c.mode);
        tailtest::set (*block, "position", c.position);
        tailtest::set (*block, "mix", c.mix);
        runSilentSamples (*block, 1000);

        juce::AudioBuffer<float> buffer (2, 1);
        buffer.setSample (0, 0, 1.0f);
        buffer.setSample (1, 0, 1.0f);
        block->process (buffer, 1, { rate, 120.0 });
        EXPECT_NEAR (buffer.getSample (0, 0), c.dryGain, 1e-6);

        // Less the dry part, what remains of a note is the voice: at mix 0 there is none to hear.
        if (c.mix == 0)
            continue;
        constexpr double noteHz = 220.0;
        const auto note = pitchtest::sine (noteHz, rate, 9600);
        const auto out = tailtest::run (*block, 9600, [&] (int i) { return std::pair { note[(size_t) i], note[(size_t) i] }; }, 64);
        std::vector<float> voice (4800);
        for (int i = 0; i < 4800; ++i)
            voice[(size_t) i] = out.getSample (0, 4800 + i) - (float) c.dryGain * note[(size_t) (4800 + i)];
        EXPECT_NEAR (pitchtest::dominantHz (voice, rate, 40.0, 2000.0) / noteHz, c.ratio, 6e-4 * c.ratio);
    }
}

// The detunes fade their voice with the pedal: silent at the heel, so the output is the input itself.
TEST (PitchPedal, DetuneAtTheHeelIsTheInput)
{
    for (const float mode : { 19.0f, 20.0f })
    {
        SCOPED_TRACE (mode);
        auto block = tailtest::makeBlock ("pitch_whammy", rate, 256);
        tailtest::set (*block, "mode", mode);
        tailtest::set (*block, "position", 0);
        const auto input = [] (int i) { return std::pair<float, float> { 0.5f * std::sin (i * 0.02f), 0.5f * std::sin (i * 0.02f) }; };
        const auto out = tailtest::run (*block, 12000, input);
        for (int i = 0; i < 12000; ++i)
            ASSERT_EQ (out.getSample (0, i), input (i).first) << i;

        // At the toe the voice comes in at the mix level.
        tailtest::set (*block, "position", 100);
        const auto toe = tailtest::run (*block, 12000, input);
        double difference = 0.0;
        for (int i = 6000; i < 12000; ++i)
            difference = std::max (difference, (double) std::abs (toe.getSample (0, i) - input (i).first));
        EXPECT_GT (difference, 0.2);
    }
}

// The pitch glides linearly in semitones over 576 samples at 48 kHz; a change during a glide starts a new
// 576-sample glide from where the pitch stands. A new block starts at unison. Heard with the chords engine,
// whose voice is the plain band shifter's at the pitch of the moment.
TEST (PitchPedal, PitchGlides)
{
    constexpr int length = 2048, blockSize = 64;
    auto block = tailtest::makeBlock ("pitch_whammy", rate, blockSize);
    tailtest::set (*block, "mode", 1);
    tailtest::set (*block, "engine", 1);
    tailtest::set (*block, "mix", 100);
    const auto input = pitchtest::plucks (rate, length);
    pitchtest::PlainBandShifter plain (rate);
    std::vector<float> out (length), reference (length);
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int start = 0; start < length; start += blockSize)
    {
        tailtest::set (*block, "position", start < 256 ? 100.0f : 0.0f);
        for (int i = 0; i < blockSize; ++i)
        {
            const int n = start + i;
            // Towards 12 semitones at 12 / 576 a sample; from where that stands after 256 samples back to 0 over 576.
            const double stand = 12.0 * 256 / 576.0;
            const double semitones = n < 256 ? 12.0 * (n + 1) / 576.0 : std::max (0.0, stand - stand * (n - 255) / 576.0);
            const float x = input[(size_t) n];
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
            reference[(size_t) n] = plain.process (x, (float) rig::DualEngine::ratioOf (semitones), 1.0f, 1.0f, 0.0f);
        }
        block->process (buffer, blockSize, { rate, 120.0 });
        for (int i = 0; i < blockSize; ++i)
            out[(size_t) (start + i)] = buffer.getSample (0, i);
    }
    EXPECT_LT (pitchtest::relativeError (out, reference), 1e-4);
}

// "Chords" through the block against the plain band shifter: a harmony swept by the pedal, and the deeper detune
// silent at the heel, then pressed to the toe. Each sample is the dry part plus the plain loop's voice at the
// smoothed pitch, within -90 dB of the output's peak.
TEST (PitchPedal, ChordsFollowsThePlainLoop)
{
    struct Case
    {
        const char* name;
        float mode, firstPosition, secondPosition, mix;
        float heel, toe;
        bool harmony;
    };
    const Case cases[] = {
        { "harmony +5a/+7a swept", 13, 20, 90, 60, 7, 11, true },
        { "detune fundo pressed from the heel", 20, 0, 100, 80, 0.25f, 0.25f, false },
    };
    constexpr int length = 9600, blockSize = 64;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto block = tailtest::makeBlock ("pitch_whammy", rate, blockSize);
        tailtest::set (*block, "mode", c.mode);
        tailtest::set (*block, "mix", c.mix);
        tailtest::set (*block, "engine", 1);
        const auto input = pitchtest::plucks (rate, length);

        rig::LinearSmoothedGain pitch;
        pitch.reset (rate, 0.012);
        pitchtest::PlainBandShifter plain (rate);
        std::vector<float> out (length), reference (length);
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int start = 0; start < length; start += blockSize)
        {
            const float position = (start < length / 2 ? c.firstPosition : c.secondPosition) / 100.0f;
            tailtest::set (*block, "position", 100.0f * position);
            pitch.setTargetValue (c.harmony ? c.heel + (c.toe - c.heel) * position : c.heel);
            const float wetGain = c.mix / 100.0f * (c.harmony ? 1.0f : position);
            for (int i = 0; i < blockSize; ++i)
            {
                const float x = input[(size_t) (start + i)];
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
                const auto ratio = (float) rig::DualEngine::ratioOf (pitch.getNextValue());
                reference[(size_t) (start + i)] = x + wetGain * plain.process (x, ratio, 1.0f, 1.0f, 0.0f);
            }
            block->process (buffer, blockSize, { rate, 120.0 });
            for (int i = 0; i < blockSize; ++i)
                out[(size_t) (start + i)] = buffer.getSample (0, i);
        }
        EXPECT_LT (pitchtest::relativeError (out, reference), 3e-5);
    }
}
