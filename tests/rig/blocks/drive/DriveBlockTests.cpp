/*
 * Tests of the framework that the drive blocks share: hook order, buffer limits, DC blocking,
 * latency and repeated preparation. RecordingDrive logs the hooks that the base class calls, and
 * ProbeDrive leaves only the framework's own effect on the signal. The last two tests turn to the
 * real types, built through makeDrive, and compare them with a reference oversampler or with a
 * freshly prepared twin.
 */
#include "tests/rig/blocks/drive/DriveTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace drivetest;

namespace
{
// Records every hook call as "name channel count", and doubles the signal in `shape`.
class RecordingDrive : public rig::DriveBlock
{
public:
    RecordingDrive() : DriveBlock (probeType()) {}

    // Grows across calls, so a test clears it before each step whose hooks it wants to see alone.
    std::vector<std::string> calls;

private:
    void setup() override { calls.push_back ("setup"); }
    void clear() override { calls.push_back ("clear"); }
    void update() override { calls.push_back ("update"); }
    void pre (int ch, float*, int n) override { record ("pre", ch, n); }
    void post (int ch, float*, int n) override { record ("post", ch, n); }
    void shape (int ch, float* samples, int n) override
    {
        record ("shape", ch, n);
        for (int i = 0; i < n; ++i)
            samples[i] *= 2.0f;
    }

    void record (const char* hook, int ch, int n) { calls.push_back (std::string (hook) + " " + std::to_string (ch) + " " + std::to_string (n)); }
};

// No sample is zero and the channels differ in sign and slope, so a cleared, scaled or swapped
// channel shows up in an exact comparison.
juce::AudioBuffer<float> ramp (int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        buffer.setSample (0, i, 0.01f * (float) (i + 1));
        buffer.setSample (1, i, -0.02f * (float) (i + 1));
    }
    return buffer;
}

bool same (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        if (a.getSample (channel, i) != b.getSample (channel, i))
            return false;
    return true;
}

using Calls = std::vector<std::string>;
} // namespace

TEST (DriveBlock, RunsItsHooksInOrderAndLeavesBuffersItCannotHoldUntouched)
{
    RecordingDrive drive;
    const auto input = ramp (128);
    auto buffer = input;

    // Not prepared yet: render must return without calling a hook or touching the buffer.
    drive.render (buffer, 64, {}, true);
    EXPECT_TRUE (drive.calls.empty());
    EXPECT_TRUE (same (buffer, input, 0) && same (buffer, input, 1));
    EXPECT_EQ (drive.latencySamples(), 0);

    drive.prepare (48000.0, 64);
    EXPECT_EQ (drive.calls, (Calls { "setup", "clear" }));

    drive.calls.clear();
    // An empty buffer still runs the full sequence, so hooks must cope with a count of 0. Each
    // stage finishes both channels before the next stage starts.
    drive.render (buffer, 0, {}, true);
    EXPECT_EQ (drive.calls, (Calls { "update", "pre 0 0", "pre 1 0", "shape 0 0", "shape 1 0", "post 0 0", "post 1 0" }));
    EXPECT_TRUE (same (buffer, input, 0) && same (buffer, input, 1));

    // Longer than prepared: the oversampler's buffers could not hold it.
    drive.calls.clear();
    drive.render (buffer, 65, {}, true);
    EXPECT_TRUE (drive.calls.empty());
    EXPECT_TRUE (same (buffer, input, 0) && same (buffer, input, 1));

    // In mono only channel 0 is processed and the right channel keeps its input. The shape hook
    // sees the eight times oversampled signal, 64 x 8 = 512 samples, while pre and post run at the
    // base rate.
    drive.render (buffer, 64, {}, false);
    EXPECT_EQ (drive.calls, (Calls { "update", "pre 0 64", "shape 0 512", "post 0 64" }));
    EXPECT_FALSE (same (buffer, input, 0));
    EXPECT_TRUE (same (buffer, input, 1));

    drive.calls.clear();
    // A reset clears state without another setup, so anything designed in setup has to survive it.
    drive.reset();
    EXPECT_EQ (drive.calls, (Calls { "clear" }));
}

// A constant input goes through the oversampler unchanged and then fades with the 18 Hz blocker.
TEST (DriveBlock, ConstantInputDecaysWithTheBlockersTimeConstant)
{
    ProbeDrive drive;
    drive.prepare (48000.0, 256);
    const auto out = run (drive, std::vector<float> (48000, 0.5f));

    // 10 ms is 480 samples at 48 kHz, over which the fade factor is exp(-1.131), about 0.323.
    // Dividing two outputs 480 samples apart cancels the level, so neither the input's size nor
    // the latency enters the check.
    const double tenMs = std::exp (-2.0 * M_PI * 18.0 * 0.01);
    for (const int n : { 200, 1000, 3000 })
    {
        SCOPED_TRACE (n);
        EXPECT_NEAR (out[(size_t) n + 480] / out[(size_t) n], tenMs, 1e-3);
    }
    // A float one-pole stalls within a few hundred steps of its target (0.5 here): near -100 dB is silence.
    EXPECT_LT (std::abs (out.back()), 2e-5f);
}

TEST (DriveBlock, LatencyIsTheOversamplersRoundedForEveryTypeAndRate)
{
    // Two channels and three doubling stages, hence eight times. Integer latency is switched off,
    // so the reported latency can be fractional and is rounded below.
    juce::dsp::Oversampling<float> reference (2, 3, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    reference.initProcessing (256);
    const int expected = (int) std::lround (reference.getLatencyInSamples());
    // Without this, a reference of zero would let blocks that report no latency pass.
    EXPECT_GT (expected, 0);

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto* id : driveTypes)
        {
            SCOPED_TRACE (std::string (id) + " at " + std::to_string (rate));
            EXPECT_EQ (makeDrive (id, {}, rate)->latencySamples(), expected);
        }
}

// Preparing again at another rate must leave no trace of the old rate: not in a coefficient designed
// on a change of control, not in a state.
TEST (DriveBlock, SecondPrepareSoundsLikeAFreshBlock)
{
    struct Case
    {
        const char* id;
        std::vector<Setting> settings;
    };
    const Case cases[] = {
        { "od_wanderer", { { "on2", 1 }, { "plus2", 1 }, { "order", 1 } } },
        { "od_kilt10", { { "g1", 1 }, { "g2", 1 }, { "cut", 1 } } },
        { "od_kiltv2", { { "gain", 7 } } },
        { "od_benson", { { "bass", 8 }, { "treble", 2 } } },
        { "od_glory", { { "hicut", 1 }, { "gain", 1 } } },
        { "od_moonshine", { { "gain", 1 }, { "blend", 30 } } },
        { "od_protein", { { "greenon", 1 }, { "lowcut", 1 }, { "asym", 1 }, { "hicut", 2 } } },
        { "boost_spark", { { "boost", 8 } } },
        { "boost_ep", { { "bright", 1 } } },
        { "boost_germanium", { { "volume", 9 } } },
        { "boost_katana", { { "mode", 1 } } },
    };
    juce::Random random (7);
    std::vector<float> noise (9600);
    for (auto& x : noise)
        x = random.nextFloat() - 0.5f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto reused = makeDrive (c.id, {}, 48000.0, 512);
        for (const auto& s : c.settings)
            tailtest::set (*reused, s.id, s.value);
        tailtest::set (*reused, "canais", 1);
        run (*reused, noise);
        // The block arrives here with state left from the noise and coefficients designed for 48
        // kHz. Its settings are not applied again, so prepare must redesign from the values it
        // already holds, even though no control has changed since.
        reused->prepare (96000.0, 256);

        auto fresh = makeDrive (c.id, {}, 96000.0, 256);
        for (const auto& s : c.settings)
            tailtest::set (*fresh, s.id, s.value);
        tailtest::set (*fresh, "canais", 1);

        // Compared bit for bit, with no tolerance: any leftover state or stale coefficient that
        // reaches the left output fails the case.
        EXPECT_EQ (run (*reused, noise), run (*fresh, noise));
    }
}
