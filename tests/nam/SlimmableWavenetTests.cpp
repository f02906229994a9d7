/*
 * Checks a WaveNet that can drop channels while it runs. A requested size picks a channel count
 * from each array's list; the matching network is built and warmed up in the call that asks for
 * it, and the next process() takes it over. Expected output comes from plain networks with the
 * same positional weights, or from a fresh slimmable model given just one size. Other tests cover
 * the refused configurations and the handover between the requesting side and the audio side,
 * including a block that plays in the middle of a request.
 */
#include "NamTestSupport.h"
#include "SlimmableWavenetFixtures.h"

#include "nam/get_dsp.h"
#include "nam/stop_question.h"
#include "nam/slimmable.h"
#include "nam/slimmable_wavenet.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace wavenet_fixtures;
using nlohmann::json;

namespace
{
// The reset puts the model back to its starting state, so the same signal can be compared between
// models and between sizes. Its limit of 64 frames has to cover the block size used for playing.
std::vector<float> play (nam::DSP& model, const std::vector<float>& signal)
{
    model.Reset (48000.0, 64);
    return runInBlocks (model, signal, 64);
}
} // namespace

TEST (SlimmableWavenet, AllowedListsAndBreakpoints)
{
    auto all = configJson (kFull);
    // Without a list, every count from 1 to the array's 4 channels is allowed, which puts the
    // breakpoints at quarters. The first array has no such entry and adds none.
    all["layers"][1]["slimmable"] = { { "method", "slice_channels_uniform" } };
    auto model = nam::get_dsp (modelJson (all, positionalWeights (kFull)));
    EXPECT_EQ (slimmable (*model).GetSlimmableSizeBreakpoints(), (std::vector<double> { 0.25, 0.5, 0.75 }));

    // Three entries split the range into thirds, while a list with one entry offers no choice and
    // so adds no breakpoint.
    auto lists = loadSlimmable (slimmableConfig ({ 2, 4, 8 }, { 4 }));
    const auto breakpoints = slimmable (*lists).GetSlimmableSizeBreakpoints();
    ASSERT_EQ (breakpoints.size(), 2u);
    // Thirds have no exact binary form, so these are compared with a small tolerance; the quarters
    // above are exact.
    EXPECT_DOUBLE_EQ (breakpoints[0], 1.0 / 3.0);
    EXPECT_DOUBLE_EQ (breakpoints[1], 2.0 / 3.0);
}

TEST (SlimmableWavenet, RefusedConfigurations)
{
    struct Case
    {
        const char* name;
        json config;
        std::string message;
    };
    auto withHead = slimmableConfig ({ 4, 8 }, { 2, 4 });
    withHead["head"] = { { "channels", 2 }, { "out_channels", 1 }, { "kernel_sizes", { 1 } }, { "activation", "Tanh" } };
    auto noMethod = slimmableConfig ({ 4, 8 }, { 2, 4 });
    noMethod["layers"][1]["slimmable"] = json::object();
    const Case cases[] = {
        { "not ascending", slimmableConfig ({ 4, 8, 8 }, { 4 }), "SlimmableWavenet: allowed_channels must be sorted ascending" },
        { "last not full", slimmableConfig ({ 4, 6 }, { 4 }),
          "SlimmableWavenet: last allowed_channels entry must equal the full channel count for that array" },
        { "post-stack head", withHead, "SlimmableWavenet: post-stack head is not supported" },
        { "missing method", noMethod, "SlimmableWavenet: unsupported slimmable method ''" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (nam_test::error_of ([&] { loadSlimmable (c.config); }), c.message);
    }

    // This model loads without complaint, because the full network needs no cutting. The refusal
    // comes only when a smaller size is asked for.
    auto headKernel = slimmableConfig ({ 4, 8 }, { 2, 4 });
    headKernel["layers"][1].erase ("head_size");
    headKernel["layers"][1]["head"] = { { "out_channels", 1 }, { "kernel_size", 3 }, { "bias", true } };
    std::vector<float> weights = positionalWeights (kFull);
    // The last two values are the head bias and the closing value, so the new taps go in front of
    // them. The head grows from 4 weights to 1 * 4 * 3 = 12.
    weights.insert (weights.end() - 2, 8, 0.1f); // two more taps for each of the head's 4 inputs
    auto model = nam::get_dsp (modelJson (headKernel, weights));
    EXPECT_EQ (nam_test::error_of ([&] { slimmable (*model).SetSlimmableSize (0.3); }),
               "SlimmableWavenet: head rechannel kernel_size must be 1 (slimming with head kernel_size > 1 is not "
               "implemented)");
}

TEST (SlimmableWavenet, CutWeightsEqualAHandCutNetwork)
{
    const auto signal = testSignal (600);
    auto model = loadSlimmable (slimmableConfig ({ 4, 8 }, { 2, 4 }));
    auto full = nam::get_dsp (modelJson (configJson (kFull), positionalWeights (kFull)));
    auto cut = nam::get_dsp (modelJson (configJson (kCut), positionalWeights (kCut)));
    EXPECT_EQ (model->GetPrewarmSamples(), 0);

    const auto expectedFull = play (*full, signal);
    const auto expectedCut = play (*cut, signal);
    slimmable (*model).SetSlimmableSize (1.0);
    const auto atFull = play (*model, signal);
    // With two entries per list, 0.3 falls in the lower half and picks the first of each, 4 and 2
    // channels, which is the shape of kCut. The full size played before on the same model, so the
    // cut must not depend on starting fresh.
    slimmable (*model).SetSlimmableSize (0.3);
    const auto atCut = play (*model, signal);
    for (size_t i = 0; i < signal.size(); ++i)
    {
        ASSERT_NEAR (atFull[i], expectedFull[i], 1e-6f) << "frame " << i;
        ASSERT_NEAR (atCut[i], expectedCut[i], 1e-6f) << "frame " << i;
    }
}

TEST (SlimmableWavenet, SwitchesAtTheNextBlockWithoutAllocating)
{
    // The signal is exactly one block long, so the first block after the request has to come from
    // the new network from its first frame on.
    const auto signal = testSignal (64);
    auto cut = nam::get_dsp (modelJson (configJson (kCut), positionalWeights (kCut)));
    auto full = nam::get_dsp (modelJson (configJson (kFull), positionalWeights (kFull)));
    const auto expectedCut = play (*cut, signal);
    const auto expectedFull = play (*full, signal);

    auto model = loadSlimmable (slimmableConfig ({ 4, 8 }, { 2, 4 }));
    // The rate and block size must be known before the size is changed, because the new network is
    // prepared for them within that call.
    model->Reset (48000.0, 64);
    slimmable (*model).SetSlimmableSize (0.3); // built and prewarmed here, on the caller's thread
    std::vector<float> input (signal), output (signal.size());
    float* in = input.data();
    float* out = output.data();
    {
        // The scope covers process() alone: taking over a finished network must not allocate on
        // the audio thread.
        testing_support::ScopedAllocationCounter allocations;
        model->process (&in, &out, 64);
        EXPECT_EQ (allocations.count(), 0u);
    }
    for (size_t i = 0; i < signal.size(); ++i)
        ASSERT_NEAR (output[i], expectedCut[i], 1e-6f) << "frame " << i;

    // Asking for a size and then for the running one again withdraws the first request.
    slimmable (*model).SetSlimmableSize (1.0);
    slimmable (*model).SetSlimmableSize (0.3);
    // The reset clears what the last block left behind; without it the output could not equal
    // expectedCut, which began from a fresh state.
    model->Reset (48000.0, 64);
    model->process (&in, &out, 64);
    for (size_t i = 0; i < signal.size(); ++i)
        ASSERT_NEAR (output[i], expectedCut[i], 1e-6f) << "the reduced network keeps running, frame " << i;
    // The same request without a withdrawal does take effect, which shows that the check above did
    // not pass merely because size changes were ignored.
    slimmable (*model).SetSlimmableSize (1.0);
    model->Reset (48000.0, 64);
    model->process (&in, &out, 64);
    for (size_t i = 0; i < signal.size(); ++i)
        ASSERT_NEAR (output[i], expectedFull[i], 1e-6f) << "frame " << i;
}

// The audio thread takes the network published by the call before while the next call is under way, between
// its emptying of the parking slots and its publishing: the replaced network fills a slot, and the network
// published next must still find one, or the last size asked for never plays. The load's stop question is asked
// in that window, and plays a block there as the audio thread would.
TEST (SlimmableWavenet, TheLastSizePlaysWhenTheAudioThreadTakesANetworkDuringTheNextCall)
{
    const auto signal = testSignal (64);
    const auto config = slimmableConfig ({ 2, 4, 8 }, { 2, 4 });
    // This model never sees another size, so its output is what the last request below has to
    // reproduce.
    auto smallest = loadSlimmable (config);
    slimmable (*smallest).SetSlimmableSize (0.0);
    const auto expectedSmallest = play (*smallest, signal);

    auto model = loadSlimmable (config);
    model->Reset (48000.0, 64);
    // Half of [2, 4, 8] gives 4 channels and half of [2, 4] gives 4 as well. No block plays after
    // this, so the network is still waiting when the next request begins.
    slimmable (*model).SetSlimmableSize (0.5);
    std::vector<float> input (signal), output (signal.size());
    float* in = input.data();
    float* out = output.data();
    int audioBlocks = 0;
    {
        // The question is in force only within this scope, so it is asked during the one request
        // below and not during the later playback.
        const nam::StopQuestion::InForce audioThreadPlays ([&] {
            // Only the first question plays a block, so a single takeover happens during the
            // request; later ones are merely counted.
            if (audioBlocks++ == 0)
                model->process (&in, &out, 64);
            // The answer false lets the build continue, so the request still finishes and
            // publishes its network.
            return false;
        });
        slimmable (*model).SetSlimmableSize (0.0);
    }
    // If the question were never asked, the test could pass without the takeover having happened
    // during the request.
    ASSERT_GT (audioBlocks, 0) << "the audio thread's block never ran within the call";

    const auto played = play (*model, signal);
    for (size_t i = 0; i < signal.size(); ++i)
        ASSERT_NEAR (played[i], expectedSmallest[i], 1e-6f) << "frame " << i;
}

TEST (SlimmableWavenet, SizeChoosesTheChannelCount)
{
    // Lists [2, 4, 8] and [4]: the second array always runs at its full 4 channels.
    struct Case
    {
        double size;
        int channels;
    };
    // The size times the number of entries, rounded down and held within the list, gives the
    // index. For three entries 0.34 gives 1.02 and picks 4, 0.67 gives 2.01 and picks 8, and 0.2
    // gives 0.6 and picks 2. 1.0 and 7.0 end at the last entry, -1.0 at the first.
    const Case cases[] = { { 0.0, 2 }, { 0.2, 2 }, { 0.34, 4 }, { 0.67, 8 }, { 1.0, 8 }, { 7.0, 8 }, { -1.0, 2 } };
    const auto signal = testSignal (200);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.size);
        std::vector<ArrayShape> shape = kFull;
        shape[0].channels = c.channels;
        // The second array's input must follow the first array's channels. The first array's head
        // size stays at 4, because the second array keeps all its channels.
        shape[1].inputSize = c.channels;
        auto expected = nam::get_dsp (modelJson (configJson (shape), positionalWeights (shape)));
        // A new model for each row keeps the size of one case from carrying over into the next.
        auto model = loadSlimmable (slimmableConfig ({ 2, 4, 8 }, { 4 }));
        slimmable (*model).SetSlimmableSize (c.size);
        const auto a = play (*model, signal);
        const auto b = play (*expected, signal);
        for (size_t i = 0; i < signal.size(); ++i)
            ASSERT_NEAR (a[i], b[i], 1e-6f) << "frame " << i;
    }
}
