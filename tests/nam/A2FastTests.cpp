/*
 * Checks the fast path for one fixed WaveNet shape against the general WaveNet engine. The shape
 * test decides which configs may take the fast path; the builders then turn one config and weight
 * list into either engine, so the outputs can be compared sample by sample. A model is built,
 * given a rate and largest block with `Reset`, and only then run, because its history carries from
 * one call to the next. The remaining cases pin down weight counting, dispatch from a model file,
 * block splitting, in-place processing and the return to a settled state.
 */
#include "NamTestSupport.h"
#include "WaveNetFixtures.h"

#include "nam/a2_fast.h"
#include "nam/get_dsp.h"
#include "nam/wavenet_config.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace wavenet_fixtures;
using nam::wavenet::a2_fast::is_a2_shape;
using nlohmann::json;

namespace
{
// Takes the weights by value and moves them on, so a caller's vector survives and can build
// several identical models. The rate goes to both the config and the model; it is what
// `GetExpectedSampleRate` gives back.
std::unique_ptr<nam::DSP> buildA2 (int channels, std::vector<float> weights, double rate = -1.0)
{
    return nam::wavenet::a2_fast::create_a2_fast_config (a2Config (channels), rate)->create (std::move (weights), rate);
}

// Parses the config directly instead of going through `get_dsp`, which would choose the fast model
// for this shape and leave nothing independent to compare with.
std::unique_ptr<nam::DSP> buildGeneral (int channels, std::vector<float> weights)
{
    return nam::wavenet::parse_config_json (a2Config (channels), -1.0).create (std::move (weights), -1.0);
}

} // namespace

TEST (A2Shape, RecognisesOnlyTheExactShape)
{
    // One edit to an accepted eight-channel config. `layer` refers to the first entry of `layers`
    // inside `config`, so changing it changes the config that is then tested.
    struct Case
    {
        const char* name;
        std::function<void (json& config, json& layer)> change;
        bool expected;
    };
    // Rows that look alike separate a key's absence, type and value. `gated` refuses only a true
    // boolean, so "yes" passes; a film entry passes as false, an empty object or an inactive one,
    // but not as true or a string. "four channels" moves the bottleneck too, so that a mismatch
    // between the two cannot be what refuses it. The slope 0.01f + 5e-8f is still a different
    // float from 0.01f, so that row does test the tolerance.
    const Case cases[] = {
        { "as built", [] (json&, json&) {}, true },
        { "in_channels missing", [] (json& c, json&) { c.erase ("in_channels"); }, true },
        { "in_channels 2", [] (json& c, json&) { c["in_channels"] = 2; }, false },
        { "input_size missing", [] (json&, json& l) { l.erase ("input_size"); }, false },
        { "head_scale missing", [] (json& c, json&) { c.erase ("head_scale"); }, false },
        { "head_scale string", [] (json& c, json&) { c["head_scale"] = "0.5"; }, false },
        { "post-stack head", [] (json& c, json&) { c["head"] = json::object(); }, false },
        { "four channels", [] (json&, json& l) { l["channels"] = 4; l["bottleneck"] = 4; }, false },
        { "bottleneck differs", [] (json&, json& l) { l["bottleneck"] = 3; }, false },
        { "floating kernel size", [] (json&, json& l) { l["kernel_sizes"][0] = 6.0; }, false },
        { "kernel size 5", [] (json&, json& l) { l["kernel_sizes"][0] = 5; }, false },
        { "22 dilations", [] (json&, json& l) { l["dilations"].erase (0); }, false },
        { "one activation object", [] (json&, json& l) { l["activation"] = { { "type", "LeakyReLU" } }; }, false },
        { "activation strings", [] (json&, json& l) { l["activation"] = std::vector<std::string> (23, "LeakyReLU"); }, false },
        { "slope within 1e-7", [] (json&, json& l) { l["activation"][3]["negative_slope"] = 0.01f + 5e-8f; }, true },
        { "slope 0.0102", [] (json&, json& l) { l["activation"][3]["negative_slope"] = 0.0102; }, false },
        { "slope missing", [] (json&, json& l) { l["activation"][3].erase ("negative_slope"); }, false },
        { "gating absent", [] (json&, json& l) { l.erase ("gating_mode"); }, true },
        { "gating single string", [] (json&, json& l) { l["gating_mode"] = "none"; }, false },
        { "one gated layer", [] (json&, json& l) { l["gating_mode"][5] = "gated"; }, false },
        { "gated false", [] (json&, json& l) { l["gated"] = false; }, true },
        { "gated true", [] (json&, json& l) { l["gated"] = true; }, false },
        { "gated string", [] (json&, json& l) { l["gated"] = "yes"; }, true },
        { "secondary nulls", [] (json&, json& l) { l["secondary_activation"] = std::vector<json> (23, nullptr); }, true },
        { "secondary empty", [] (json&, json& l) { l["secondary_activation"] = json::array(); }, false },
        { "head1x1 active", [] (json&, json& l) { l["head1x1"] = { { "active", true } }; }, false },
        { "head1x1 true", [] (json&, json& l) { l["head1x1"] = true; }, true },
        { "layer1x1 missing", [] (json&, json& l) { l.erase ("layer1x1"); }, false },
        { "layer1x1 grouped", [] (json&, json& l) { l["layer1x1"]["groups"] = 2; }, false },
        { "head kernel 8", [] (json&, json& l) { l["head"]["kernel_size"] = 8; }, false },
        { "head without bias", [] (json&, json& l) { l["head"]["bias"] = false; }, false },
        { "film false", [] (json&, json& l) { l["conv_pre_film"] = false; }, true },
        { "film inactive object", [] (json&, json& l) { l["conv_post_film"] = { { "active", false }, { "shift", true } }; }, true },
        { "film empty object", [] (json&, json& l) { l["activation_pre_film"] = json::object(); }, true },
        { "film true", [] (json&, json& l) { l["head1x1_post_film"] = true; }, false },
        { "film string", [] (json&, json& l) { l["layer1x1_post_film"] = "off"; }, false },
        { "slimmable", [] (json&, json& l) { l["slimmable"] = json::object(); }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh config for each row keeps one edit from leaking into the next.
        auto config = a2Config (8);
        c.change (config, config["layers"][0]);
        int channels = 0;
        EXPECT_EQ (is_a2_shape (config, &channels), c.expected);
        // A refusal must leave the count at 0, so a caller cannot pick up a channel number from a
        // config that did not match.
        EXPECT_EQ (channels, c.expected ? 8 : 0);
    }
    int channels = 0;
    EXPECT_TRUE (is_a2_shape (a2Config (3), &channels));
    EXPECT_EQ (channels, 3);
    EXPECT_EQ (nam_test::error_of ([] { nam::wavenet::a2_fast::create_a2_fast_config (json::object(), -1.0); }),
               "create_a2_fast_config: config does not match A2 shape");
}

TEST (A2FastModel, WeightCountsAndShape)
{
    for (int c : { 8, 3 })
    {
        SCOPED_TRACE (c);
        const long count = a2WeightCount (c);
        // The loader must use up the weight list exactly: below, one value fewer than this count
        // and two more are both errors. The prewarm length, in contrast, is the same for both
        // channel counts.
        EXPECT_EQ (count, c == 8 ? 12146 : 1871);
        auto model = buildA2 (c, randomWeights (count, 1), 48000.0);
        EXPECT_EQ (model->GetPrewarmSamples(), 6347);
        EXPECT_EQ (model->GetInputChannelCount(), 1);
        EXPECT_EQ (model->GetOutputChannelCount(), 1);
        EXPECT_EQ (model->GetExpectedSampleRate(), 48000.0);
        EXPECT_EQ (nam_test::error_of ([&] { buildA2 (c, randomWeights (count - 1, 1)); }), "A2FastModel: weight stream exhausted");
        EXPECT_EQ (nam_test::error_of ([&] { buildA2 (c, randomWeights (count + 2, 1)); }),
                   "A2FastModel: weight stream has 2 trailing bytes");
    }
}

TEST (A2FastModel, DispatchChoosesItAndLoadsThroughTheRegistry)
{
    auto model = nam::get_dsp (modelJson (a2Config (8), randomWeights (a2WeightCount (8), 2)));
    // A null cast shows that the general engine was not the one built.
    EXPECT_EQ (dynamic_cast<nam::wavenet::WaveNet*> (model.get()), nullptr);
    EXPECT_EQ (model->GetPrewarmSamples(), 6347);
}

TEST (A2FastModel, EqualsTheGeneralWaveNet)
{
    for (int c : { 8, 3 })
    {
        SCOPED_TRACE (c);
        const auto weights = randomWeights (a2WeightCount (c), 5 + (unsigned) c, 0.2f);
        auto fast = buildA2 (c, weights);
        auto general = buildGeneral (c, weights);
        const auto signal = testSignal (2000);
        fast->Reset (48000.0, 256);
        general->Reset (48000.0, 256);
        const auto a = runInBlocks (*fast, signal, 256);
        const auto b = runInBlocks (*general, signal, 256);
        // The tolerance follows the loudest general output: a peak of 0.5 allows 5e-6. The 1e-3
        // floor keeps it from shrinking to nothing when the output is almost silent.
        double scale = 1e-3;
        for (float v : b)
            scale = std::max (scale, (double) std::fabs (v));
        for (size_t i = 0; i < signal.size(); ++i)
            ASSERT_NEAR (a[i], b[i], 1e-5 * scale) << "frame " << i;
    }
}

TEST (A2FastModel, BlockSizesAliasingAndLongCalls)
{
    const auto weights = randomWeights (a2WeightCount (8), 8, 0.2f);
    const auto signal = testSignal (1500);
    auto reference = buildA2 (8, weights);
    reference->Reset (48000.0, 256);
    const auto expected = runInBlocks (*reference, signal, 256);

    auto small = buildA2 (8, weights);
    small->Reset (48000.0, 64);
    const auto bySixtyFour = runInBlocks (*small, signal, 64);

    // Prepared for 64 frames but called with 300: processed in pieces, history kept, nothing allocated.
    auto longCalls = buildA2 (8, weights);
    longCalls->Reset (48000.0, 64);
    // A copy, because each call overwrites its input with its output, while `signal` is still
    // needed for its size.
    std::vector<float> inPlace (signal);
    {
        // Counting starts after `Reset` and the copy, so only the `process` calls are measured.
        testing_support::ScopedAllocationCounter allocations;
        for (size_t start = 0; start < inPlace.size(); start += 300)
        {
            float* data = inPlace.data() + start;
            const int frames = (int) std::min<size_t> (300, inPlace.size() - start);
            float* empty = data;
            // A call with no frames comes before each real one and must not move the history, or
            // the samples after it would differ from `expected`.
            longCalls->process (&empty, &empty, 0);
            longCalls->process (&data, &data, frames); // input and output are the same buffer
        }
        EXPECT_EQ (allocations.count(), 0u);
    }
    for (size_t i = 0; i < signal.size(); ++i)
    {
        ASSERT_NEAR (bySixtyFour[i], expected[i], 1e-5f) << "frame " << i;
        ASSERT_NEAR (inPlace[i], expected[i], 1e-5f) << "frame " << i;
    }
}

TEST (A2FastModel, BiasOnlyOutputAndCachedPrewarm)
{
    // With every other weight zero, the signal cannot reach the output: each sample is bias times
    // scale, 0.5 * 2 = 1. These values are exact in floating point, so the comparison needs no
    // tolerance.
    std::vector<float> weights ((size_t) a2WeightCount (3), 0.0f);
    weights[weights.size() - 2] = 0.5f; // head bias
    weights.back() = 2.0f;              // head scale
    auto constant = buildA2 (3, weights);
    constant->Reset (48000.0, 32);
    for (float v : runInBlocks (*constant, testSignal (100), 32))
        EXPECT_EQ (v, 1.0f);

    auto model = buildA2 (8, randomWeights (a2WeightCount (8), 12, 0.2f));
    model->Reset (48000.0, 128);
    const auto signal = testSignal (256);
    const auto first = runInBlocks (*model, signal, 128);
    model->SetMaxBufferSize (128);
    // The first run leaves its signal in the history. Prewarming must bring back the state the
    // first run started from, or the second run would begin with that tail and differ.
    model->prewarm();
    const auto second = runInBlocks (*model, signal, 128);
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_NEAR (first[i], second[i], 1e-6f);
}
