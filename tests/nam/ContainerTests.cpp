/*
 * Tests ContainerModel, which holds several submodels ordered by max_value and runs the one that
 * the requested size selects. Configuration tests build it from JSON and check which layouts and
 * sample rates are refused. The switching tests use ThreeSizes instead, whose fakes count their
 * resets and have gains 1, 2 and 3, so the output shows which one ran. A submodel is reset when it
 * is switched to, using the arguments of the container's last Reset.
 */
#include "ContainerFixture.h"
#include "NamTestSupport.h"

#include "nam/container.h"
#include "nam/get_dsp.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
using json = nlohmann::json;
using nam::container::ContainerModel;
using nam_test::ThreeSizes;

// Runs both parsing and construction, so a test sees errors from either step. The container's own
// weight list is empty because each submodel's JSON brings its weights; a rate of -1 stands for no
// known rate.
std::unique_ptr<nam::DSP> container_from (const json& config, double rate = -1.0)
{
    return nam::container::create_config (config, rate)->create ({}, rate);
}

json submodel (double maxValue, json model) { return { { "max_value", maxValue }, { "model", std::move (model) } }; }

json gain_model (float gain, double rate = -1.0)
{
    auto model = nam_test::linear_json ({ gain });
    // The key is written only for a positive rate, so the default gives a submodel that states no
    // rate.
    if (rate > 0.0)
        model["sample_rate"] = rate;
    return model;
}

TEST (ContainerModel, ConfigurationErrors)
{
    struct Case
    {
        const char* name;
        json config;
        double rate;
        std::string message; // empty: accepted
    };
    // Limits must rise strictly, and the last must reach 1.0 but may exceed it. Rates are compared
    // only when both the container and the submodel have one: 44100 inside a 48000 container is
    // refused, while submodels at 44100 and 48000 are accepted together when the container has
    // none.
    const Case cases[] = {
        { "no submodels key", json::object(), -1.0, "SlimmableContainer: 'submodels' must be a non-empty array" },
        { "empty submodels", { { "submodels", json::array() } }, -1.0, "SlimmableContainer: 'submodels' must be a non-empty array" },
        { "equal max values", { { "submodels", { submodel (0.5, gain_model (1)), submodel (0.5, gain_model (1)), submodel (1.0, gain_model (1)) } } }, -1.0,
          "ContainerModel: submodels must be sorted by ascending max_value" },
        { "last below 1", { { "submodels", { submodel (0.5, gain_model (1)), submodel (0.9, gain_model (1)) } } }, -1.0,
          "ContainerModel: last submodel max_value must be >= 1.0" },
        { "one submodel beyond 1", { { "submodels", { submodel (2.0, gain_model (1)) } } }, -1.0, "" },
        { "rate mismatch", { { "submodels", { submodel (1.0, gain_model (1, 44100)) } } }, 48000.0,
          "ContainerModel: submodel sample rate mismatch (expected 48000, got 44100)" },
        { "submodel without rate", { { "submodels", { submodel (1.0, gain_model (1)) } } }, 48000.0, "" },
        { "container without rate", { { "submodels", { submodel (0.5, gain_model (1, 44100)), submodel (1.0, gain_model (1, 48000)) } } }, -1.0, "" },
        { "two-output submodel", { { "submodels", { submodel (1.0, nam_test::model_json ("Linear", { { "receptive_field", 1 }, { "bias", false }, { "out_channels", 2 } }, { 1, 1 })) } } }, -1.0,
          "ContainerModel: submodel 0 must have 1 input and 1 output channel" },
        { "two-input submodel", { { "submodels", { submodel (0.5, gain_model (1)), submodel (1.0, nam_test::model_json ("Linear", { { "receptive_field", 1 }, { "bias", false }, { "in_channels", 2 } }, { 1, 1 })) } } }, -1.0,
          "ContainerModel: submodel 1 must have 1 input and 1 output channel" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (nam_test::message_of<std::runtime_error> ([&] { container_from (c.config, c.rate); }),
                   c.message.empty() ? "no error" : c.message);
    }
    // The container does not take over a submodel's rate: it still reports -1 although its only
    // submodel states 44100.
    EXPECT_EQ (container_from ({ { "submodels", { submodel (1.0, gain_model (1, 44100)) } } })->GetExpectedSampleRate(), -1.0);
    // A submodel entry without max_value fails with the JSON library's own exception, not with one
    // of the messages above.
    EXPECT_THROW (container_from ({ { "submodels", { { { "model", gain_model (1) } } } } }), json::out_of_range);
}

TEST (ContainerModel, SizeChoosesTheSubmodel)
{
    ThreeSizes three;
    auto& container = *three.container;
    // The last limit is not a breakpoint, since the last submodel serves everything from 0.5
    // upwards.
    EXPECT_EQ (container.GetSlimmableSizeBreakpoints(), (std::vector<double> { 0.25, 0.5 }));
    // Until a size is set, the last and largest submodel is active.
    EXPECT_EQ (container.GetActiveIndex(), 2u);

    struct Case
    {
        double size;
        size_t index;
    };
    // A limit is exclusive: 0.25 already selects index 1 and 0.5 index 2. Sizes outside 0 to 1
    // fall to the nearest end, so -3 gives the first submodel and 7 the last.
    for (const Case c : { Case { 0.1, 0 }, Case { 0.25, 1 }, Case { 0.3, 1 }, Case { 0.5, 2 }, Case { 1.0, 2 },
                          Case { -3.0, 0 }, Case { 7.0, 2 } })
    {
        SCOPED_TRACE (c.size);
        container.SetSlimmableSize (c.size);
        EXPECT_EQ (container.GetActiveIndex(), c.index);
    }

    // A single submodel leaves nothing to switch between, so there are no breakpoints.
    auto single = container_from ({ { "submodels", { submodel (2.0, gain_model (1)) } } });
    EXPECT_TRUE (dynamic_cast<nam::SlimmableModel&> (*single).GetSlimmableSizeBreakpoints().empty());
}

TEST (ContainerModel, SwitchResetsTheChosenSubmodelWithTheLastResetArguments)
{
    nam::ScopedPrewarmOnResetDefault noPrewarm (false); // a warm-up would size the fakes itself
    ThreeSizes three;
    auto& container = *three.container;
    container.SetSlimmableSize (0.1); // before any Reset: the expected rate and no block size
    EXPECT_EQ (three.fakes[0]->resets, 1);
    EXPECT_EQ (three.fakes[0]->GetExternalSampleRate(), 48000.0);
    EXPECT_EQ (three.fakes[0]->GetMaxBufferSize(), 0);

    container.Reset (44100.0, 256);
    // Reset reaches the active submodel only. The idle ones stay at zero resets and get these
    // arguments when they are chosen.
    EXPECT_EQ (three.fakes[0]->resets, 2);
    EXPECT_EQ (three.fakes[1]->resets + three.fakes[2]->resets, 0);

    container.SetSlimmableSize (0.3);
    EXPECT_EQ (three.fakes[1]->GetExternalSampleRate(), 44100.0);
    EXPECT_EQ (three.fakes[1]->GetMaxBufferSize(), 256);
    container.SetSlimmableSize (0.4); // already active: nothing happens
    EXPECT_EQ (three.fakes[1]->resets, 1);

    // Processing runs the active submodel only, without allocating.
    std::vector<float> input { 1.0f, 2.0f }, output (2);
    float* in[] = { input.data() };
    float* out[] = { output.data() };
    // Created after the vectors, so that their allocations are not counted, and read before the
    // comparison below builds another vector.
    testing_support::ScopedAllocationCounter counter;
    container.process (in, out, 2);
    EXPECT_EQ (counter.count(), 0u);
    // Size 0.4 keeps index 1 active, whose gain of 2 turns 1 and 2 into 2 and 4.
    EXPECT_EQ (output, (std::vector<float> { 2.0f, 4.0f }));
}

TEST (ContainerModel, LoadOptionsReachEverySubmodel)
{
    const json file = nam_test::model_json (
        "SlimmableContainer", { { "submodels", { submodel (0.5, gain_model (1)), submodel (1.0, gain_model (2)) } } }, {});
    auto model = nam::get_dsp (file, nam::DspLoadOptions { .prewarm_on_reset = false });
    auto& container = dynamic_cast<ContainerModel&> (*model);
    EXPECT_TRUE (container.GetPrewarmOnReset());
    for (size_t i = 0; i < container.GetSubmodelCount(); ++i)
        EXPECT_TRUE (container.GetSubmodel (i).GetPrewarmOnReset());
}

} // namespace
