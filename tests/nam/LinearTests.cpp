/*
 * Checks the Linear model from weight layout to block processing. Small hand-computed responses
 * pin the order of taps and biases, and tables of configs pin which shapes are refused and with
 * what text. Models are built through linear_from, sized with Reset and then fed audio, because
 * Reset is where the response is fitted to the processing rate and where the tests expect the
 * choice between direct and FFT convolution to be settled. Later tests look past the DSP interface
 * through as_linear to see the resampled taps and the FFT state. The last one counts allocations
 * while blocks run.
 */
#include "NamTestSupport.h"

#include "nam/linear.h"
#include "nam/partitioned_convolution.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using nam::Linear;
using nam::LinearImplementation;
using json = nlohmann::json;

// Goes straight from config to model without a model file, so a test sees the errors of the config
// parser and of the constructor alike. The same rate goes to both steps and is the rate the taps
// were trained at; -1 stands for unknown.
std::unique_ptr<nam::DSP> linear_from (const json& config, std::vector<float> weights, double rate = 48000.0)
{
    return nam::linear::create_config (config, rate)->create (std::move (weights), rate);
}

// The cast to a reference throws std::bad_cast if the model is another class, so a wrong type
// fails the test instead of giving a null pointer. The result refers into the unique_ptr's object
// and must not outlive it.
Linear& as_linear (const std::unique_ptr<nam::DSP>& model) { return dynamic_cast<Linear&> (*model); }

TEST (LinearModel, ImpulseThroughTapsAndBias)
{
    // The weights hold the three taps first and the bias last. A unit impulse therefore reads out
    // one tap per frame with 0.1 added: 0.5 + 0.1 = 0.6, then 0.35, 0.225, and the bare bias once
    // the taps have run out.
    auto model = linear_from ({ { "receptive_field", 3 }, { "bias", true } }, { 0.5f, 0.25f, 0.125f, 0.1f });
    model->Reset (48000.0, 4);
    const auto out = nam_test::run (*model, { 1.0f, 0.0f, 0.0f, 0.0f }, { 4 });
    const std::vector<float> expected { 0.6f, 0.35f, 0.225f, 0.1f };
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_FLOAT_EQ (out[i], expected[i]);
}

// Equal channel counts need one response and one bias whatever the count: 4 + 1 = 5 weights for
// two channels of 4 taps. With one input and two outputs each output brings both: 2 * 4 + 2 = 10.
// With two inputs and one output there are two responses but a single bias: 2 * 4 + 1 = 9. A count
// that differs in either direction is an error, so the first case, which needs 3 + 1 = 4, is
// refused with 5.
TEST (LinearModel, ShapeAndWeightCountChecks)
{
    struct Case
    {
        const char* name;
        json config;
        // Only the number of weights matters here; each one is filled with 0.5.
        size_t weights;
        std::string message; // empty: accepted
    };
    const Case cases[] = {
        { "one weight too many", { { "receptive_field", 3 }, { "bias", true } }, 5,
          "Linear parameter count does not match impulse responses and output biases" },
        { "2 in, 3 out", { { "receptive_field", 2 }, { "bias", false }, { "in_channels", 2 }, { "out_channels", 3 } }, 6,
          "Linear requires equal channel counts or one input/output channel" },
        { "2 in, 2 out share one response and bias", { { "receptive_field", 4 }, { "bias", true }, { "in_channels", 2 }, { "out_channels", 2 } }, 5, "" },
        { "1 in, 2 out", { { "receptive_field", 4 }, { "bias", true }, { "in_channels", 1 }, { "out_channels", 2 } }, 10, "" },
        { "2 in, 1 out", { { "receptive_field", 4 }, { "bias", true }, { "in_channels", 2 }, { "out_channels", 1 } }, 9, "" },
        { "no taps", { { "receptive_field", 0 }, { "bias", false } }, 0, "Linear receptive field must be at least 1" },
        { "negative taps", { { "receptive_field", -5 }, { "bias", false } }, 0, "Linear receptive field must be at least 1" },
        { "no channels", { { "receptive_field", 1 }, { "bias", false }, { "in_channels", 0 } }, 1, "Channel counts must be positive" },
        { "a billion channels from a tiny file", { { "receptive_field", 1 }, { "bias", false }, { "in_channels", 1000000000 }, { "out_channels", 1000000000 } }, 1,
          "Linear: in_channels (1000000000) is above the limit of 16" },
        { "a receptive field no weights could fill", { { "receptive_field", 2147483647 }, { "bias", false } }, 1,
          "Linear: receptive_field (2147483647) is above the limit of 2097152" },
        { "receptive field beyond int", { { "receptive_field", 1e12 }, { "bias", false } }, 1,
          "Linear \"receptive_field\" is out of range: 1000000000000.0" },
        { "missing bias", { { "receptive_field", 1 } }, 1, "Linear config is missing required key \"bias\"." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // message_of gives "no error" when the call returns normally, which is why an empty
        // expected message is turned into that text for the comparison.
        const auto message = nam_test::message_of<std::runtime_error> (
            [&] { linear_from (c.config, std::vector<float> (c.weights, 0.5f)); });
        EXPECT_EQ (message, c.message.empty() ? "no error" : c.message);
    }
}

TEST (LinearModel, ChannelLayouts)
{
    // Two inputs, one output: both inputs' convolutions are summed, plus the one bias.
    auto mixer = linear_from ({ { "receptive_field", 1 }, { "bias", true }, { "in_channels", 2 }, { "out_channels", 1 } },
                              { 2.0f, 3.0f, 0.5f });
    // One frame and one tap per response reduce each convolution to a product, so the expected
    // values below can be worked out by hand.
    mixer->Reset (48000.0, 1);
    std::vector<float> a { 1.0f }, b { 10.0f }, out { 0.0f };
    float* inputs[] = { a.data(), b.data() };
    float* outputs[] = { out.data() };
    mixer->process (inputs, outputs, 1);
    EXPECT_FLOAT_EQ (out[0], 2.0f + 30.0f + 0.5f);

    // One input, two outputs: each output has its own response and bias.
    auto splitter = linear_from ({ { "receptive_field", 1 }, { "bias", true }, { "in_channels", 1 }, { "out_channels", 2 } },
                                 { 2.0f, 3.0f, 0.25f, 0.5f });
    // The weights are both responses first, then both biases: left is 1 * 2 + 0.25 = 2.25 and
    // right is 1 * 3 + 0.5 = 3.5.
    splitter->Reset (48000.0, 1);
    std::vector<float> left { 0.0f }, right { 0.0f };
    float* single[] = { a.data() };
    float* pair[] = { left.data(), right.data() };
    splitter->process (single, pair, 1);
    EXPECT_FLOAT_EQ (left[0], 2.25f);
    EXPECT_FLOAT_EQ (right[0], 3.5f);

    // Equal counts: the shared response filters each channel on its own.
    auto shared = linear_from ({ { "receptive_field", 1 }, { "bias", false }, { "in_channels", 2 }, { "out_channels", 2 } }, { 4.0f });
    shared->Reset (48000.0, 1);
    float* both[] = { a.data(), b.data() };
    // The outputs go to the same left and right buffers as before, so the model must overwrite
    // what the splitter left there and not add to it.
    shared->process (both, pair, 1);
    EXPECT_FLOAT_EQ (left[0], 4.0f);
    EXPECT_FLOAT_EQ (right[0], 40.0f);
}

// Names are matched without regard to case, and a hyphen counts the same as an underscore. An
// unknown name is an error that repeats the name given, not a silent fall back to auto.
TEST (LinearModel, ImplementationNamesAndChoice)
{
    using nam::linear::parse_implementation;
    EXPECT_EQ (parse_implementation ("FFT"), LinearImplementation::PartitionedFFT);
    EXPECT_EQ (parse_implementation ("Partitioned-FFT"), LinearImplementation::PartitionedFFT);
    EXPECT_EQ (parse_implementation ("partitioned_fft"), LinearImplementation::PartitionedFFT);
    EXPECT_EQ (parse_implementation ("LEGACY"), LinearImplementation::Direct);
    EXPECT_EQ (parse_implementation ("old"), LinearImplementation::Direct);
    EXPECT_EQ (parse_implementation ("Auto"), LinearImplementation::Auto);
    EXPECT_EQ (nam_test::message_of<std::runtime_error> ([] { parse_implementation ("fast"); }),
               "Unsupported Linear implementation: fast");

    struct Case
    {
        const char* name;
        int taps;
        const char* implementation;
        LinearImplementation expected;
    };
    // Auto switches by length: 1024 taps are the longest response still run directly and 1025 the
    // first to use the FFT. An explicit name wins over the length on either side of that boundary.
    for (const Case c : { Case { "auto at 1024", 1024, "auto", LinearImplementation::Direct },
                          Case { "auto at 1025", 1025, "auto", LinearImplementation::PartitionedFFT },
                          Case { "direct at 100000", 100000, "direct", LinearImplementation::Direct },
                          Case { "fft at 100", 100, "fft", LinearImplementation::PartitionedFFT } })
    {
        SCOPED_TRACE (c.name);
        // The taps are all zero because the choice depends on their number and not on their
        // values.
        auto model = linear_from ({ { "receptive_field", c.taps }, { "bias", false }, { "implementation", c.implementation } },
                                  std::vector<float> (static_cast<size_t> (c.taps), 0.0f));
        // The processing rate equals the training rate, so the length the choice is based on stays
        // exactly the one in the table.
        model->Reset (48000.0, 64);
        EXPECT_EQ (as_linear (model).GetActiveImplementation(), c.expected);
        // The FFT state must exist exactly when the FFT runs; a direct model has to report null.
        EXPECT_EQ (as_linear (model).GetFFTState() != nullptr, c.expected == LinearImplementation::PartitionedFFT);
    }
}

TEST (LinearModel, RateAndSizeArguments)
{
    // Without a known training rate there is no ratio to resample by, so only the model built with
    // 48000 can offer other rates.
    EXPECT_FALSE (linear_from ({ { "receptive_field", 1 }, { "bias", false } }, { 1.0f }, -1.0)->SupportsArbitrarySampleRate());
    EXPECT_TRUE (linear_from ({ { "receptive_field", 1 }, { "bias", false } }, { 1.0f }, 48000.0)->SupportsArbitrarySampleRate());

    // Each refused call below acts on this same model, so none of them may leave it half changed
    // for the next.
    auto model = linear_from ({ { "receptive_field", 100 }, { "bias", false } }, std::vector<float> (100, 0.0f));
    EXPECT_EQ (nam_test::message_of<std::invalid_argument> ([&] { model->Reset (0.0, 256); }),
               "Linear processing sample rate must be finite and positive");
    EXPECT_EQ (nam_test::message_of<std::invalid_argument> ([&] { model->Reset (NAN, 256); }),
               "Linear processing sample rate must be finite and positive");
    EXPECT_EQ (nam_test::message_of<std::invalid_argument> ([&] { model->Reset (48000.0, -1); }),
               "Linear maximum buffer size must be non-negative");
    EXPECT_EQ (nam_test::message_of<std::length_error> ([&] { model->SetMaxBufferSize (67108864); }),
               "Linear input buffer is too large");
    // Zero is the size from before any successful Reset; neither the refused Resets nor the
    // refused SetMaxBufferSize may have stored theirs.
    EXPECT_EQ (model->GetMaxBufferSize(), 0) << "a refused size changes nothing";

    // A training rate of 0 passes construction and is refused only at Reset. It differs from -1,
    // which is accepted as unknown.
    auto zeroRate = linear_from ({ { "receptive_field", 1 }, { "bias", false } }, { 1.0f }, 0.0);
    EXPECT_EQ (nam_test::message_of<std::invalid_argument> ([&] { zeroRate->Reset (48000.0, 64); }),
               "Linear training sample rate must be finite and positive, or unknown (-1)");
}

TEST (LinearModel, ResamplesItsResponseOnReset)
{
    auto model = linear_from ({ { "receptive_field", 4 }, { "bias", false } }, { 1.0f, 0.0f, 0.0f, 0.0f });
    auto& linear = as_linear (model);
    // Doubling the rate doubles the length from 4 taps to 8 so that the response lasts the same
    // time.
    model->Reset (96000.0, 16);
    EXPECT_EQ (linear.GetReceptiveField(), 8);
    // Each value carries a factor of 48000 / 96000 = 0.5, which keeps the overall gain as the taps
    // double in number. Even positions fall on trained taps, so the first is 1 * 0.5. Odd
    // positions lie halfway between two taps and match cubic interpolation weights of 9/16 and
    // -1/16: 0.5625 * 0.5 = 0.28125 and -0.0625 * 0.5 = -0.03125.
    const std::vector<float> expected { 0.5f, 0.28125f, 0.0f, -0.03125f, 0.0f, 0.0f, 0.0f, 0.0f };
    // The sizes are asserted, not merely expected, because the loop indexes the response up to
    // expected.size().
    ASSERT_EQ (linear.GetImpulseResponses()[0].size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ (linear.GetImpulseResponses()[0][i], expected[i]) << i;

    // The processed output follows the resampled taps.
    const auto out = nam_test::run (*model, { 1.0f, 0.0f, 0.0f, 0.0f }, { 3 });
    EXPECT_FLOAT_EQ (out[1], 0.28125f);

    model->Reset (48000.0, 16);
    // The comparison is exact, so going back to the training rate has to restore the trained taps
    // themselves; a second pass over the 96000 Hz taps would not do.
    EXPECT_EQ (linear.GetImpulseResponses()[0], (std::vector<float> { 1.0f, 0.0f, 0.0f, 0.0f }));

    auto unknownRate = linear_from ({ { "receptive_field", 2 }, { "bias", false } }, { 1.0f, 2.0f }, -1.0);
    // With an unknown training rate Reset accepts 96000 but leaves the two taps as they are.
    unknownRate->Reset (96000.0, 16);
    EXPECT_EQ (as_linear (unknownRate).GetReceptiveField(), 2);
}

TEST (LinearModel, LongResponseMovesToTheNextDispatchRow)
{
    auto model = linear_from ({ { "receptive_field", 48000 }, { "bias", false } }, std::vector<float> (48000, 0.001f), 44100.0);
    model->Reset (48000.0, 256);
    const auto& linear = as_linear (model);
    // The length scales by 48000 / 44100: 48000 taps become 52244.9, which is taken up to 52245.
    EXPECT_EQ (linear.GetReceptiveField(), 52245);
    // This is an assertion because the next line dereferences the pointer.
    ASSERT_NE (linear.GetFFTState(), nullptr);
    // The partition plan has to follow the resampled length. Planning from the 48000 taps in the
    // config would size it for a shorter response than the one that runs.
    EXPECT_EQ (linear.GetFFTState()->tierPlans().back().block_size, 8192) << "the 240000 row's largest partition";
}

TEST (LinearModel, ResamplingIsBoundedAndAFailedResetChangesNothing)
{
    // A legitimate model whose processing rate is absurd would need billions of taps.
    auto model = linear_from ({ { "receptive_field", 1000 }, { "bias", false } }, std::vector<float> (1000, 0.001f));
    model->Reset (48000.0, 64);
    // The rate is a million times the training rate, so 1000 taps would grow to 1000 * 1e6 = 1e9.
    // The length has to be refused before memory for it is requested.
    EXPECT_EQ (nam_test::message_of<std::length_error> ([&] { model->Reset (48000.0 * 1e6, 64); }),
               "Resampled Linear impulse response is too large");
    // The response in use is still the one from the first Reset, so the model can go on processing
    // after the exception.
    EXPECT_EQ (as_linear (model).GetReceptiveField(), 1000);
    EXPECT_EQ (model->GetMaxBufferSize(), 64);
}

// The steady state of both convolution paths is covered, with 3000 taps to give the FFT path a
// long response.
TEST (LinearModel, ProcessAllocatesNothingAfterSizing)
{
    for (const char* implementation : { "direct", "fft" })
    {
        SCOPED_TRACE (implementation);
        std::vector<float> taps (3000);
        // A fixed seed makes taps and input the same in every run.
        std::mt19937 random (3);
        std::normal_distribution<float> noise (0.0f, 0.1f);
        for (auto& t : taps)
            t = noise (random);
        auto model = linear_from ({ { "receptive_field", 3000 }, { "bias", true }, { "implementation", implementation },
                                    { "in_channels", 1 }, { "out_channels", 2 } },
                                  [&] { auto w = taps; w.insert (w.end(), taps.begin(), taps.end()); w.push_back (0.1f); w.push_back (0.2f); return w; }());
        // The rate differs from the training rate of 48000, so the blocks below run on resampled
        // taps; the resampling and all sizing must be finished when Reset returns.
        model->Reset (44100.0, 256);

        std::vector<float> in (256), left (256), right (256);
        float* inputs[] = { in.data() };
        float* outputs[] = { left.data(), right.data() };
        // The counter starts after the model and the buffers have been set up, so only the block
        // loop falls under it.
        const testing_support::ScopedAllocationCounter allocations;
        for (int block = 0; block < 200; ++block)
        {
            for (auto& s : in)
                s = noise (random);
            // Block sizes run irregularly from 1 to 256 and never pass the size given to Reset:
            // block 0 has 1 frame, block 1 has 38 and block 7 has 4. As 37 and 256 share no
            // factor, the 200 blocks all differ in size.
            model->process (inputs, outputs, 1 + (block * 37) % 256);
        }
        EXPECT_EQ (allocations.count(), 0u);
    }
}
} // namespace
