/*
 * Exercises a model that runs a list of models one after another, each taking the output of the
 * one before. Chains come from JSON through the same config and create steps a loader uses, or
 * directly from fakes whose counters show what the chain did to them. The checks go from refused
 * configurations over sample rate and signal flow to warm-up, where the chain acts for its members
 * as a whole. Reset() comes before process(), because it sets the largest block the chain accepts.
 */
#include "FakeModel.h"
#include "NamTestSupport.h"

#include "nam/get_dsp.h"
#include "nam/sequential.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
using json = nlohmann::json;
using nam::sequential::SequentialModel;
using nam_test::FakeModel;

// Parsing and creation happen in one expression, so an error from either step reaches the caller
// the same way. `weights` are the chain's own, which have to be empty, and the default rate of
// -1.0 stands for unknown.
std::unique_ptr<nam::DSP> sequential_from (const json& config, std::vector<float> weights = {}, double rate = -1.0)
{
    return nam::sequential::create_config (config, rate)->create (std::move (weights), rate);
}

// The model arrives by value, so one base model can be given several rates without changing the
// original.
json with_rate (json model, double rate)
{
    model["sample_rate"] = rate;
    return model;
}

// With a receptive field of one frame there is one weight per output channel. Both are 1, so each
// output is a plain copy of the input.
json two_output_linear()
{
    return nam_test::model_json ("Linear", { { "receptive_field", 1 }, { "bias", false }, { "out_channels", 2 } },
                                 { 1.0f, 1.0f });
}

// All fakes leave the sample rate unknown and differ only in their prewarm length, so neither
// rates nor channels can stop the chain from being built.
std::vector<std::unique_ptr<nam::DSP>> fakes (std::initializer_list<int> prewarmLengths)
{
    std::vector<std::unique_ptr<nam::DSP>> models;
    for (int length : prewarmLengths)
        models.push_back (std::make_unique<FakeModel> (1, 1, -1.0, length));
    return models;
}

TEST (SequentialModel, ConfigurationErrors)
{
    struct Case
    {
        const char* name;
        json config;
        std::vector<float> weights;
        double rate;
        std::string message;
    };
    const json gain = nam_test::linear_json ({ 2.0f });
    json noWeights = gain;
    // Without its weights the child is no longer a complete model, although it is otherwise the
    // same as `gain`.
    noWeights.erase ("weights");
    // The rate rows show where the expected value comes from. With -1.0 for the chain, the first
    // child's 48000 becomes the measure and 44100 is refused; with 44100 for the chain, a child of
    // 48000 is refused even though it stands alone.
    const Case cases[] = {
        { "top-level weights", { { "models", { gain } } }, { 0.5f }, -1.0,
          "Sequential: top-level weights must be empty; weights belong to the child models" },
        { "empty config", json::object(), {}, -1.0, "Sequential: config must contain a 'models' array" },
        { "config not an object", json::array(), {}, -1.0, "Sequential: config must contain a 'models' array" },
        { "no models", { { "models", json::array() } }, {}, -1.0, "Sequential: 'models' must be a non-empty array" },
        { "models as object", { { "models", json::object() } }, {}, -1.0, "Sequential: 'models' must be a non-empty array" },
        { "child without weights", { { "models", { gain, noWeights } } }, {}, -1.0,
          "Sequential: each child must be a complete NAM model with version, architecture, config, and weights" },
        { "child as text", { { "models", { "gain.nam" } } }, {}, -1.0,
          "Sequential: each child must be a complete NAM model with version, architecture, config, and weights" },
        { "inner rates differ", { { "models", { with_rate (gain, 48000), with_rate (gain, 44100) } } }, {}, -1.0,
          "SequentialModel: submodel sample rate mismatch (expected 48000, got 44100)" },
        { "file rate wins over inner", { { "models", { with_rate (gain, 48000) } } }, {}, 44100.0,
          "SequentialModel: submodel sample rate mismatch (expected 44100, got 48000)" },
        { "channels do not meet", { { "models", { two_output_linear(), gain } } }, {}, -1.0,
          "SequentialModel: channel mismatch between submodels 0 and 1 (2 output channels versus 1 input channels)" },
        { "inner error passes through", { { "models", { nam_test::model_json ("Nope", json::object(), {}) } } }, {}, -1.0,
          "No config parser registered for architecture: Nope" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The whole text is compared, so rewording a message means changing its row here too.
        EXPECT_EQ (nam_test::message_of<std::runtime_error> ([&] { sequential_from (c.config, c.weights, c.rate); }),
                   c.message);
    }
}

TEST (SequentialModel, ChainRateComesFromTheFirstModelThatKnowsIt)
{
    const json gain = nam_test::linear_json ({ 2.0f });
    // The first child knows no rate, which is no conflict: the search passes over it and takes
    // 48000 from the second.
    EXPECT_EQ (sequential_from ({ { "models", { gain, with_rate (gain, 48000) } } })->GetExpectedSampleRate(), 48000.0);
    EXPECT_EQ (sequential_from ({ { "models", { gain, gain } } })->GetExpectedSampleRate(), -1.0);
}

TEST (SequentialModel, EachModelFeedsTheNext)
{
    // A gain of 2, then a one-frame delay with gain 0.5, then a 1 -> 2 split: both outputs are the input delayed.
    auto chain = sequential_from ({ { "models",
                                      { nam_test::linear_json ({ 2.0f }), nam_test::linear_json ({ 0.0f, 0.5f }),
                                        two_output_linear() } } });
    ASSERT_EQ (chain->GetInputChannelCount(), 1);
    ASSERT_EQ (chain->GetOutputChannelCount(), 2);
    // Four frames is the largest block used below; the buffers of the chain are prepared here,
    // outside the allocation count.
    chain->Reset (48000.0, 4);
    std::vector<float> input { 1.0f, 2.0f, 3.0f, 4.0f }, left (4), right (4);
    float* in[] = { input.data() };
    float* out[] = { left.data(), right.data() };
    {
        testing_support::ScopedAllocationCounter counter;
        chain->process (in, out, 4);
        // The first call turns 1, 2, 3, 4 into 2, 4, 6, 8 and then 0, 1, 2, 3. The delay still
        // holds the 8, so this call begins with 8 * 0.5 = 4 and goes on with 1 and 2. Frame 3 is
        // not written again and keeps its 3.
        chain->process (in, out, 3);
        EXPECT_EQ (counter.count(), 0u);
    }
    const std::vector<float> expected { 4.0f, 1.0f, 2.0f, 3.0f }; // the second call's 3 frames over the first's
    EXPECT_EQ (left, expected);
    EXPECT_EQ (right, expected);
}

TEST (SequentialModel, ProcessRefusesBadFrameCounts)
{
    auto chain = sequential_from ({ { "models", { nam_test::linear_json ({ 1.0f }), nam_test::linear_json ({ 1.0f }) } } });
    chain->Reset (48000.0, 8);
    // The buffer holds one frame more than the limit of 8, so the oversized request is still
    // backed by real memory and only the check can refuse it.
    std::vector<float> buffer (9);
    float* pointers[] = { buffer.data() };
    EXPECT_EQ (nam_test::message_of<std::runtime_error> ([&] { chain->process (pointers, pointers, 9); }),
               "SequentialModel: num_frames exceeds the maximum buffer size provided to Reset");
    EXPECT_EQ (nam_test::message_of<std::runtime_error> ([&] { chain->process (pointers, pointers, -1); }),
               "SequentialModel: num_frames cannot be negative");
}

TEST (SequentialModel, PrewarmLengthsAddUpAndSaturate)
{
    EXPECT_EQ (SequentialModel (fakes ({ 2000, 3000 }), -1.0).GetPrewarmSamples(), 5000);
    // 2147483647 is the largest 32-bit int, so adding even 1 would overflow; the total stops there
    // instead.
    EXPECT_EQ (SequentialModel (fakes ({ 2147483647, 1 }), -1.0).GetPrewarmSamples(), 2147483647);
    // The first two add up to 2147483600, which still fits, and only the third passes the limit.
    // The total therefore has to be guarded at each addition and not just at the first.
    EXPECT_EQ (SequentialModel (fakes ({ 2147483000, 600, 600 }), -1.0).GetPrewarmSamples(), 2147483647);
}

TEST (SequentialModel, ResetWarmsTheChainUpOnceAsAWhole)
{
    auto models = fakes ({ 2000, 3000 });
    // The raw pointers are taken before the vector is moved away. The move hands over ownership
    // without relocating the models, so they stay valid as long as `chain` lives.
    auto* first = static_cast<FakeModel*> (models[0].get());
    auto* second = static_cast<FakeModel*> (models[1].get());
    // The two flags differ so that the checks at the end can tell a restored setting from one that
    // was overwritten with a common value.
    first->SetPrewarmOnReset (true);
    second->SetPrewarmOnReset (false);
    SequentialModel chain (std::move (models), -1.0);
    ASSERT_TRUE (chain.GetPrewarmOnReset());

    chain.Reset (48000.0, 512);
    // Neither fake is asked to warm itself up, not even the one whose flag is true. The chain
    // pushes blocks through both instead, 10 * 512 = 5120 frames for the 5000 required.
    EXPECT_EQ (first->prewarms + second->prewarms, 0);
    EXPECT_EQ (first->resets, 1);
    EXPECT_EQ (first->frames_processed, 10 * 512); // ceil (5000 / 512) whole blocks
    EXPECT_EQ (second->frames_processed, 10 * 512);
    EXPECT_TRUE (first->GetPrewarmOnReset());
    EXPECT_FALSE (second->GetPrewarmOnReset());
}

TEST (SequentialModel, LoadOptionsReachTheInnerModels)
{
    const json file = nam_test::model_json (
        "Sequential", { { "models", { nam_test::linear_json ({ 1.0f }), nam_test::linear_json ({ 1.0f }) } } }, {});
    // The flag reads true afterwards on the chain and on the inner models although the option is
    // false, so the option does not outlast the load.
    auto chain = nam::get_dsp (file, nam::DspLoadOptions { .prewarm_on_reset = false });
    EXPECT_TRUE (chain->GetPrewarmOnReset());
    // The cast to a reference throws if the loaded model is of another type, so the loop never
    // works on a null pointer.
    for (const auto& inner : dynamic_cast<SequentialModel&> (*chain).get_models())
        EXPECT_TRUE (inner->GetPrewarmOnReset());

    // A chain of one model hands the caller's buffers straight through.
    auto single = nam::get_dsp (nam_test::model_json ("Sequential", { { "models", { nam_test::linear_json ({ 3.0f }) } } }, {}));
    single->Reset (48000.0, 2);
    EXPECT_EQ (nam_test::run (*single, { 1.0f, 2.0f }, { 2 }), (std::vector<float> { 3.0f, 6.0f }));
}
} // namespace
