/*
 * Checks the nam::DSP base class without loading any model file: channel checks, calibration
 * values, warm-up, reset, the prewarm default and the pass-through process. CountingModel logs the
 * length of each process call, and the warm-up tests compare that log with the blocks they expect.
 * A block size set beforehand, directly or through Reset, decides how prewarm splits its sample
 * count. Expected errors are matched by exact text, so rewording a message in the engine fails
 * here.
 */
#include "NamTestSupport.h"

#include "nam/model.h"

#include <gtest/gtest.h>

#include <new>
#include <thread>
#include <vector>

namespace
{
// Records every process call so the warm-up protocol can be checked from outside.
class CountingModel : public nam::DSP
{
public:
    explicit CountingModel (int prewarmSamples = 0, int inputs = 1, int outputs = 1)
        : DSP (inputs, outputs, 48000.0), prewarmSamples (prewarmSamples)
    {
    }

    int GetPrewarmSamples() override { return prewarmSamples; }
    void process (float** input, float** output, int num_frames) override
    {
        // Only the length is kept; the audio still goes through the base class, so the model
        // behaves like a plain DSP while it is counted.
        calls.push_back (num_frames);
        DSP::process (input, output, num_frames);
    }

    int prewarmSamples;
    std::vector<int> calls;
};

TEST (ModelInterface, ChannelCountsMustBePositive)
{
    struct Case
    {
        const char* name;
        int inputs, outputs;
    };
    for (const Case c : { Case { "no inputs", 0, 1 }, Case { "negative outputs", 1, -2 } })
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (nam_test::message_of<std::runtime_error> ([&] { nam::DSP model (c.inputs, c.outputs, 48000.0); }),
                   "Channel counts must be positive");
    }
    // The rate is not held to the rule for channel counts: -1.0 is accepted and handed back
    // unchanged.
    nam::DSP model (1, 1, -1.0);
    EXPECT_EQ (model.GetExpectedSampleRate(), -1.0);
}

TEST (ModelInterface, CalibrationValues)
{
    nam::DSP model (1, 1, 48000.0);
    EXPECT_FALSE (model.HasLoudness());
    EXPECT_FALSE (model.HasInputLevel());
    EXPECT_FALSE (model.HasOutputLevel());
    // An unset input level reads as 0.0 without an error, so only HasInputLevel tells it from a
    // level set to 0. An unset loudness throws instead.
    EXPECT_EQ (model.GetInputLevel(), 0.0);
    EXPECT_EQ (nam_test::message_of<std::runtime_error> ([&] { model.GetLoudness(); }),
               "Asked for loudness of a model that doesn't know how loud it is!");

    model.SetLoudness (-14.2);
    model.SetInputLevel (12.3);
    EXPECT_EQ (model.GetLoudness(), -14.2);
    // The input level passes through a float, so 12.3 comes back as 12.3f widened, which is not
    // equal to the double 12.3. Loudness keeps its full double and is compared directly.
    EXPECT_EQ (model.GetInputLevel(), static_cast<double> (12.3f));
}

TEST (ModelInterface, PrewarmRunsWholeBlocksOfSilence)
{
    struct Case
    {
        const char* name;
        int prewarmSamples, maxBufferSize;
        std::vector<int> expectedCalls;
        int expectedMaxBufferSize;
    };
    // Blocks are whole and rounded up: 5000 samples take 2 calls of 4096 (8192 frames) or 10 calls
    // of 512 (5120 frames). A maxBufferSize of 0 means the setter is not called, and the size must
    // then end at 4096 even with nothing to run.
    const Case cases[] = {
        { "nothing to warm up, size set anyway", 0, 0, {}, 4096 },
        { "two blocks of 4096", 5000, 4096, { 4096, 4096 }, 4096 },
        { "ten blocks of 512", 5000, 512, std::vector<int> (10, 512), 512 },
        { "negative count processes nothing", -5, 64, {}, 64 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CountingModel model (c.prewarmSamples);
        if (c.maxBufferSize > 0)
            model.SetMaxBufferSize (c.maxBufferSize);
        model.prewarm();
        EXPECT_EQ (model.calls, c.expectedCalls);
        EXPECT_EQ (model.GetMaxBufferSize(), c.expectedMaxBufferSize);
    }
}

TEST (ModelInterface, PrewarmIsCappedAtAFewSecondsOfAudio)
{
    // A broken file may claim any warm-up length; the engine never runs more than four seconds at 48 kHz.
    CountingModel model (2'000'000'000);
    model.SetMaxBufferSize (4096);
    model.prewarm();
    // Four seconds are 192,000 samples, or 46.875 blocks; adding 4095 before the integer division
    // rounds that up to 47 calls.
    EXPECT_EQ (model.calls.size(), (4u * 48000 + 4095) / 4096);
}

TEST (ModelInterface, ResetPrewarmsOnlyWhenAsked)
{
    for (const bool prewarmOnReset : { false, true })
    {
        SCOPED_TRACE (prewarmOnReset);
        CountingModel model (300);
        model.SetPrewarmOnReset (prewarmOnReset);
        model.Reset (44100.0, 256);
        EXPECT_EQ (model.GetMaxBufferSize(), 256);
        EXPECT_TRUE (model.HasExternalSampleRate());
        EXPECT_EQ (model.GetExternalSampleRate(), 44100.0);
        // 300 samples in blocks of 256 round up to 2 calls, which also shows that Reset sets the
        // block size before it warms up.
        EXPECT_EQ (model.calls.size(), prewarmOnReset ? 2u : 0u);
    }
}

TEST (ModelInterface, ResetOutOfMemoryIsAClearError)
{
    // Whoever prepares a model shows the text of what Reset throws; "std::bad_alloc" would tell a player nothing.
    struct Hungry : nam::DSP
    {
        Hungry() : DSP (1, 1, 48000.0) {}
        void SetMaxBufferSize (int) override { throw std::bad_alloc(); }
    };
    // message_of catches only the type it is given, so a bad_alloc that Reset let through would
    // escape it and fail the test.
    EXPECT_EQ (nam_test::message_of<std::runtime_error> ([] { Hungry().Reset (48000.0, 512); }),
               "Not enough memory to prepare the model for blocks of 512 frames");
}

TEST (ModelInterface, PrewarmDefaultIsPerThreadAndScoped)
{
    EXPECT_TRUE (nam::DSP (1, 1, 48000.0).GetPrewarmOnReset());
    {
        const nam::ScopedPrewarmOnResetDefault off (false);
        EXPECT_FALSE (nam::DSP (1, 1, 48000.0).GetPrewarmOnReset());
        {
            const nam::ScopedPrewarmOnResetDefault on (true);
            EXPECT_TRUE (nam::DSP (1, 1, 48000.0).GetPrewarmOnReset());
        }
        // Leaving the inner scope brings back the outer guard's false, not the initial true.
        EXPECT_FALSE (nam::DSP (1, 1, 48000.0).GetPrewarmOnReset());

        bool otherThread = false;
        // Joining in the same statement makes sure the result is written before it is read. The
        // new thread sees true while this one is still set to false.
        std::thread ([&] { otherThread = nam::DSP (1, 1, 48000.0).GetPrewarmOnReset(); }).join();
        EXPECT_TRUE (otherThread);
    }
    EXPECT_TRUE (nam::DSP (1, 1, 48000.0).GetPrewarmOnReset());
}

TEST (ModelInterface, DefaultProcessCopiesAndZeroFills)
{
    nam::DSP model (1, 2, 48000.0);
    // The outputs start at 9 so that a channel process leaves untouched cannot pass for a copied
    // or a zeroed one.
    std::vector<float> in { 1.0f, 2.0f, 3.0f }, left (3, 9.0f), right (3, 9.0f);
    float* inputs[] = { in.data() };
    float* outputs[] = { left.data(), right.data() };
    model.process (inputs, outputs, 3);
    EXPECT_EQ (left, in);
    EXPECT_EQ (right, std::vector<float> (3, 0.0f));
}
} // namespace
