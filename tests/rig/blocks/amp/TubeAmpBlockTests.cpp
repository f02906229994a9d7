/*
 * Runs whole amplifier blocks, built from their catalogue ids, and checks what they add around the
 * engine: reading the knobs, mixing to mono, reporting latency and writing both channels. Where an
 * exact answer is needed, a bare `TubeAmp` with the same voicing, rate and buffer size serves as
 * the reference. The other tests look at levels: cancelled input, the decay after a burst, and the
 * change a tone knob makes.
 */
#include "rig/blocks/amp/AmpParams.h"
#include "rig/blocks/amp/TubeAmpBlock.h"
#include "tests/rig/blocks/NamedParams.h"
#include "tests/rig/blocks/SineThrough.h"
#include "tests/rig/blocks/TailTypes.h"
#include "tests/rig/blocks/TestRate.h"
#include "tests/rig/blocks/amp/AmpKnobs.h"

#include <gtest/gtest.h>

#include <cmath>

using tailtest::runSilence;

namespace
{
// A catalogue type that is not an amplifier gives null, while an unknown id throws in `typeOf`.
// The default `maxBlock` of 256 matches the default buffer of `tailtest::run` and `sineThrough`; a
// test that runs longer buffers has to ask for more here, or the block passes its input
// unprocessed.
std::unique_ptr<rig::TubeAmpBlock> makeAmp (const char* id, double rate = blocktest::rate, int maxBlock = 256)
{
    auto block = tailtest::typeOf (id).create();
    std::unique_ptr<rig::TubeAmpBlock> amp (dynamic_cast<rig::TubeAmpBlock*> (block.release()));
    if (amp != nullptr)
        amp->prepare (rate, maxBlock);
    return amp;
}
} // namespace

// The two models number their parameters separately, so a name they share, such as `volume`, is
// checked once against each type.
TEST (TubeAmpBlock, NamedIndicesFindTheirParameters)
{
    using namespace rig::ampParam;
    blocktest::expectNamedParams ({
        // clang-format off
        { "amp_brit", brit::volume, "volume" }, { "amp_brit", brit::treble, "treble" }, { "amp_brit", brit::bass, "bass" },
        { "amp_brit", brit::cut, "cut" }, { "amp_brit", brit::master, "master" }, { "amp_brit", brit::level, "level" },
        { "amp_twin", twin::volume, "volume" }, { "amp_twin", twin::bright, "bright" }, { "amp_twin", twin::treble, "treble" },
        { "amp_twin", twin::middle, "middle" }, { "amp_twin", twin::bass, "bass" }, { "amp_twin", twin::master, "master" },
        { "amp_twin", twin::level, "level" },
        // clang-format on
    });
}

// Each model hands the amplifier its own knobs: the block sounds, sample for sample, as the amplifier given the
// settings those knobs name (the British has no middle and no bright, the American no cut).
TEST (TubeAmpBlock, EachModelReadsItsOwnKnobs)
{
    struct Case
    {
        const char* name;
        const char* type;
        // Only the knobs that move are listed. The rest stay at the catalogue's defaults, so
        // `expected` pins those defaults too.
        std::vector<std::pair<const char*, float>> knobs;
        rig::TubeAmp::Settings expected;
    };
    // The arguments of `knobs` run volume, treble, middle, bass, master, cut, bright. In the
    // British cut row the treble 2, bass 10 and cut 10 come from the moved knobs, volume 5 and
    // master 7 are defaults, and middle 5 and bright off stand in for controls that model lacks.
    // The two bright rows put the threshold just above 0.5: 0.5 itself is off, 0.51 is on.
    const Case cases[] = {
        { "British defaults", "amp_brit", {}, amptest::knobs (5, 6, 5, 5, 7, 3, false) },
        { "British cut follows its knob", "amp_brit", { { "cut", 10 }, { "treble", 2 }, { "bass", 10 } }, amptest::knobs (5, 2, 5, 10, 7, 10, false) },
        { "American defaults: bright on", "amp_twin", {}, amptest::knobs (5, 6, 5, 4, 7, 0, true) },
        { "American never cuts, middle follows", "amp_twin", { { "middle", 9 }, { "volume", 0 } }, amptest::knobs (0, 6, 9, 4, 7, 0, true) },
        { "American bright off below one half", "amp_twin", { { "bright", 0.5f } }, amptest::knobs (5, 6, 5, 4, 7, 0, false) },
        { "American bright on above one half", "amp_twin", { { "bright", 0.51f }, { "volume", 10 } }, amptest::knobs (10, 6, 5, 4, 7, 0, true) },
    };
    // Both sides carry the same sample, so the block's mono mix, (x + x) * 0.5, is exactly x and
    // the bare amplifier can be fed x directly.
    const auto note = [] (int i) {
        const auto x = 0.3f * std::sin ((float) i * 0.07f);
        return std::pair { x, x };
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto block = makeAmp (c.type);
        ASSERT_NE (block, nullptr);
        for (const auto& [id, value] : c.knobs)
            tailtest::set (*block, id, value);
        const auto out = tailtest::run (*block, 4096, note);

        rig::TubeAmp amp (juce::String (c.type) == "amp_brit" ? rig::BritAmpBlock::voicing : rig::TwinAmpBlock::voicing);
        amp.prepare (blocktest::rate, 256);
        amp.setSettings (c.expected);
        std::vector<float> expected (4096);
        for (int i = 0; i < 4096; ++i)
            expected[(size_t) i] = note (i).first;
        // The same 256-sample buffers as `tailtest::run` uses above, so both amplifiers see the
        // same buffer boundaries.
        for (int start = 0; start < 4096; start += 256)
            amp.process (expected.data() + start, 256);
        // Exact equality also requires the block's default output level to leave the amplifier's
        // samples unscaled, since `knobs` sets no level. The first mismatch ends the whole test,
        // later cases included.
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ (out.getSample (0, i), expected[(size_t) i]) << i;
    }
}

// The mono mix of x and -x is exactly zero, so the amplifier receives silence. Volume is at 10 so
// that a block amplifying either side by itself would be loud here, far above the limit of 1e-7
// (-140 dBFS).
TEST (TubeAmpBlock, OppositeChannelsCancelToSilence)
{
    for (const char* id : { "amp_brit", "amp_twin" })
    {
        SCOPED_TRACE (id);
        const auto block = makeAmp (id);
        tailtest::set (*block, "volume", 10);
        const auto out = tailtest::run (*block, 9600, [] (int i) {
            const auto x = 0.8f * std::sin ((float) i * 0.13f);
            return std::pair { x, -x };
        });
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LT (out.getMagnitude (ch, 0, out.getNumSamples()), 1e-7f);
    }
}

// The rig never hands a block more than it prepared for, but should it, the mono mix passes unprocessed and
// nothing is written beyond what was sized.
TEST (TubeAmpBlock, BufferLongerThanPreparedComesOutAsTheMonoMix)
{
    for (const char* id : { "amp_brit", "amp_twin" })
    {
        SCOPED_TRACE (id);
        const auto block = makeAmp (id, blocktest::rate, 64);
        juce::AudioBuffer<float> buffer (2, 1000);
        for (int i = 0; i < 1000; ++i)
        {
            buffer.setSample (0, i, std::sin ((float) i * 0.05f));
            buffer.setSample (1, i, 0.5f * std::cos ((float) i * 0.07f));
        }
        // Processing happens in place, so the input is copied first to work out the expected mix.
        const juce::AudioBuffer<float> input (buffer);
        block->process (buffer, 1000, { blocktest::rate, 120.0 });
        for (int i = 0; i < 1000; ++i)
        {
            // The two sides differ, so neither can pass for the mix: at sample 0 the left is 0 and
            // the right 0.5, and both outputs must be 0.25.
            const float mono = (input.getSample (0, i) + input.getSample (1, i)) * 0.5f;
            ASSERT_EQ (buffer.getSample (0, i), mono) << i;
            ASSERT_EQ (buffer.getSample (1, i), mono) << i;
        }
    }
}

TEST (TubeAmpBlock, ReportsTheAmplifiersLatencyAndWritesBothChannels)
{
    for (const char* id : { "amp_brit", "amp_twin" })
        for (const double rate : { 44100.0, 96000.0 })
        {
            SCOPED_TRACE (juce::String (id) + " " + juce::String (rate));
            const auto block = makeAmp (id, rate, 512);
            rig::TubeAmp amp (juce::String (id) == "amp_brit" ? rig::BritAmpBlock::voicing : rig::TwinAmpBlock::voicing);
            amp.prepare (rate, 512);
            EXPECT_EQ (block->latencySamples(), amp.latencySamples());
            // Without this, a block and an amplifier that both reported zero would agree and pass.
            EXPECT_GT (block->latencySamples(), 0);

            // Only the left side has signal, so equal outputs show that the one mono result is
            // written to both channels. The buffers of 512 match what the block was prepared for.
            const auto out = tailtest::run (*block, 4096, [] (int i) { return std::pair { 0.3f * std::sin ((float) i * 0.1f), 0.0f }; },
                                            512, { rate, 120.0 });
            // Two silent channels would also be equal, so the second half, well after the start,
            // must carry sound.
            EXPECT_GT (out.getMagnitude (0, 2048, 2048), 0.01f);
            for (int i = 0; i < 4096; ++i)
                ASSERT_EQ (out.getSample (0, i), out.getSample (1, i)) << i;
        }
}

// A loud burst, then silence: the output falls below -120 dBFS within a second and never turns subnormal.
TEST (TubeAmpBlock, SilenceSettlesAfterABurst)
{
    for (const char* id : { "amp_brit", "amp_twin" })
    {
        SCOPED_TRACE (id);
        const auto block = makeAmp (id);
        tailtest::set (*block, "volume", 10);
        tailtest::set (*block, "master", 10);
        // A `const int` with a constant initialiser can be read by the lambda below without a
        // capture; made non-const, it would need one.
        const int burst = 24000;
        const auto out = tailtest::run (*block, burst + 48000, [] (int i) {
            const float x = i < burst ? 0.9f * std::sin ((float) i * 0.05f) + 0.3f * std::sin ((float) i * 0.71f) : 0.0f;
            return std::pair { x, x };
        });
        // One flag gathers the result for all 72000 samples, so a bad run reports once. Exact
        // zeros pass; only subnormal and non-finite values clear it.
        bool clean = true;
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            const float y = out.getSample (0, i);
            clean = clean && std::isfinite (y) && std::fpclassify (y) != FP_SUBNORMAL;
        }
        EXPECT_TRUE (clean);
        // Shows that the burst really came through, as a block that stayed silent would meet the
        // other two checks.
        EXPECT_GT (out.getMagnitude (0, 0, burst), 0.1f);
        // The peak is taken over the last 4800 samples, from 0.9 to 1 second after the burst ends.
        EXPECT_LT (out.getMagnitude (0, out.getNumSamples() - 4800, 4800), 1e-6f);
    }
}

// A quiet tone through the whole block, with one tone knob moved and the others at their defaults (British
// treble 6, bass 5; American treble 6, middle 5, bass 4): the change is the passive network's own, as its analog
// transfer function gives it for the pot positions (bass on its audio taper, the British middle fixed at 0.6),
// and it leaves the other end of the band alone.
TEST (TubeAmpBlock, ToneKnobsMoveTheBandAsTheNetworkDoes)
{
    struct Case
    {
        const char* name;
        const char* type;
        const char* knob;
        float from, to;
        double hz, riseDb;
    };
    const Case cases[] = {
        { "British treble 0 to 10, 3 kHz", "amp_brit", "treble", 0, 10, 3000, 20.14 },
        { "British treble 0 to 10, 100 Hz", "amp_brit", "treble", 0, 10, 100, -0.08 },
        { "British bass 0 to 10, 100 Hz", "amp_brit", "bass", 0, 10, 100, 16.63 },
        { "British bass 0 to 5, 100 Hz: the taper's 9/99", "amp_brit", "bass", 0, 5, 100, 12.66 },
        { "American middle 0 to 10, 400 Hz", "amp_twin", "middle", 0, 10, 400, 7.98 },
        { "American treble 0 to 10, 3 kHz", "amp_twin", "treble", 0, 10, 3000, 21.73 },
        { "American bass 0 to 10, 100 Hz", "amp_twin", "bass", 0, 10, 100, 10.63 },
        { "American bass 0 to 10, 3 kHz", "amp_twin", "bass", 0, 10, 3000, -0.05 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto make = [&] { return makeAmp (c.type); };
        // `riseDb` calls `make` once for each knob position, so no filter state carries over from
        // one level to the other. Taking the difference cancels the gain common to both, and the
        // amplitude of 1e-4 keeps the amplifier close to linear, where a louder tone would be
        // compressed and hide part of the network's change.
        EXPECT_NEAR (blocktest::riseDb (make, c.knob, c.from, c.to, c.hz, blocktest::rate, 1e-4), c.riseDb, 0.1);
    }
}
