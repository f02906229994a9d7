/*
 * Checks that models too large in width, reach, memory or work per frame are refused with an exact
 * message, and that the largest allowed ones still play correctly. Configurations are built as
 * JSON from small shapes with one value pushed out of range, then loaded through get_dsp or
 * through a configuration's create. The resulting error text is compared, with an empty text
 * meaning that the model loaded. Limits apply to single values and also to totals, which the
 * models in one file share through a scoped budget. The last tests measure allocations during
 * process, after Reset has prepared the model.
 */
#include "NamTestSupport.h"
#include "WaveNetFixtures.h"

#include "nam/convnet.h"
#include "nam/get_dsp.h"
#include "nam/limits.h"
#include "nam/linear.h"
#include "nam/lstm.h"
#include "nam/wavenet_dispatch.h"
#include "nam/wavenet_config.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace wavenet_fixtures;
using nlohmann::json;

namespace
{
// A pattern with one '*' matches any text in its place; the memory a model needs is reported in megabytes that
// follow the engine's own accounting, which the tests do not restate.
bool matches (const std::string& text, const std::string& pattern)
{
    // Without a star the whole text must be equal, so an empty pattern accepts nothing but an
    // empty message, meaning a successful load.
    const auto star = pattern.find ('*');
    if (star == std::string::npos)
        return text == pattern;
    const auto prefix = pattern.substr (0, star), suffix = pattern.substr (star + 1);
    // The length check comes first because it keeps the subtraction below from wrapping and stops
    // the two ends from sharing characters: "aba" must not match "ab*ba", although it starts with
    // "ab" and ends with "ba".
    return text.size() >= prefix.size() + suffix.size() && text.compare (0, prefix.size(), prefix) == 0
           && text.compare (text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

const std::vector<ArrayShape> kTiny { { 1, 2, 1, true, { 1, 2 } } };

std::string wavenetFile (const json& config, long weights)
{
    // The weight count is the caller's choice and need not fit the configuration, so a file can
    // claim a huge model while carrying 3 weights.
    return modelJson (config, std::vector<float> ((size_t) weights, 0.1f)).dump();
}

/** The tiny model with one key of its layer array replaced. */
json tinyWith (const char* key, const json& value)
{
    auto config = configJson (kTiny);
    // Indexing adds the key when it is absent, so this also switches on optional parts such as
    // head1x1. Weight counts are not adjusted to the new value.
    config["layers"][0][key] = value;
    return config;
}

/** A 16-channel layer whose history reaches back a million frames: little to read, much to hold. */
json longReach()
{
    // Two taps a dilation of 2^20 apart must keep 1,048,576 past frames of 16 channels. At four
    // bytes a value, that history alone is 64 MB, while the weights stay few.
    const std::vector<ArrayShape> shape { { 1, 16, 1, true, { 1 << 20 }, 2 } };
    return modelJson (configJson (shape), randomWeights (weightCount (shape), 1));
}
} // namespace

// Most refused files carry 3 weights, far from what they claim to need. Receiving a limit message
// and not a weight mismatch shows that the limits are checked first; the mismatch appears once the
// claimed size is acceptable.
TEST (ModelLimits, CraftedFilesAreRefusedBeforeAnythingIsSized)
{
    nam_test::TempFolder folder;
    const long tinyWeights = weightCount (kTiny);
    const std::string memoryRefused = "WaveNet: the model needs * MB at blocks of 4096 frames, above the limit of 512 MB per model";

    // A gated layer computes two rows per channel, and twice 2147483647 does not fit a 32-bit int,
    // so the channel count has to be refused before it is doubled.
    auto gated = tinyWith ("channels", 2147483647);
    gated["layers"][0]["gated"] = true;
    auto slimmable = tinyWith ("channels", 1000000);
    slimmable["layers"][0]["slimmable"] = { { "method", "slice_channels_uniform" } };
    // The layer keeps its 2 channels here, so the head's own output count must be checked
    // separately from the layer's width.
    auto wideHead = tinyWith ("head1x1", { { "active", true }, { "out_channels", 1000000 }, { "groups", 1 } });
    auto headKernel = configJson (kTiny);
    headKernel["head"] = { { "channels", 2 }, { "out_channels", 1 }, { "kernel_sizes", { 100000000 } }, { "activation", "Tanh" } };
    // Both the width of 256 and the dilation of 1 are within their limits, so only the total over
    // 64 layers can be refused. The work is too high as well, at least 64 x 256 x 256 = 4194304
    // multiply-adds per frame, so the expected message also fixes that memory is checked before
    // work.
    auto wideAndDeep = tinyWith ("channels", 256);
    wideAndDeep["layers"][0]["dilations"] = std::vector<int> (64, 1);
    // One of these models loads by itself in the case before, so a refusal here shows that memory
    // is added up across the models inside a file.
    const json chain { { "version", "0.5.0" },
                       { "architecture", "Sequential" },
                       { "config", { { "models", { longReach(), longReach(), longReach(), longReach() } } } },
                       { "weights", json::array() } };
    // With two taps the receptive field is 1 + (2^21 - 1) = 2097152, exactly the limit, which must
    // still be accepted.
    auto exactReach = configJson ({ { 1, 1, 1, true, { (1 << 21) - 1 }, 2 } });

    struct Case
    {
        const char* name;
        std::string file;
        std::string message; // empty: loads
    };
    // A head_size on the only layer array sets the model's output count, so it meets the limit of
    // 16 and not the width limit of 256. The two dilations of 2^20 pass one by one and fail as a
    // sum.
    const Case cases[] = {
        { "a million channels, a few weights", wavenetFile (tinyWith ("channels", 1000000), 3),
          "Layer array 0: channels (1000000) is above the limit of 256" },
        { "gated layer of 2^31 - 1 channels", wavenetFile (gated, 3),
          "Layer array 0: channels (2147483647) is above the limit of 256" },
        { "channels given twice, the reader keeping the last",
          R"({"version": "0.5.0", "architecture": "WaveNet", "config": {"layers": [{"input_size": 1, "condition_size": 1,
              "head_size": 1, "channels": 2, "kernel_size": 3, "dilations": [1, 2], "activation": "Tanh", "gated": false,
              "head_bias": true, "channels": 1000000000}], "head_scale": 0.5}, "weights": [0.1, 0.2]})",
          "Layer array 0: channels (1000000000) is above the limit of 256" },
        { "correct tiny model with a dilation of a billion", wavenetFile (tinyWith ("dilations", { 1, 1000000000 }), tinyWeights),
          "Layer array 0: dilation (1000000000) is above the limit of 2097152" },
        { "dilations adding up past the limit", wavenetFile (tinyWith ("dilations", { 1 << 20, 1 << 20 }), tinyWeights),
          "WaveNet: receptive field (2097153) is above the limit of 2097152" },
        { "kernel of a billion taps", wavenetFile (tinyWith ("kernel_size", 1000000000), 3),
          "Layer array 0: kernel_size (1000000000) is above the limit of 2097152" },
        { "huge bottleneck", wavenetFile (tinyWith ("bottleneck", 1000000), 3),
          "Layer array 0: bottleneck (1000000) is above the limit of 256" },
        { "huge head 1x1", wavenetFile (wideHead, 3), "Layer array 0: head1x1.out_channels (1000000) is above the limit of 256" },
        { "huge output count", wavenetFile (tinyWith ("head_size", 1000000), 3),
          "WaveNet: output channels (1000000) is above the limit of 16" },
        { "post-stack head with a huge kernel", wavenetFile (headKernel, 3),
          "WaveNet head: kernel_size (100000000) is above the limit of 2097152" },
        { "slimmable, every count up to a million", wavenetFile (slimmable, 3),
          "Layer array 0: channels (1000000) is above the limit of 256" },
        { "64 layers of 256 channels, a few weights", wavenetFile (wideAndDeep, 3), memoryRefused },
        { "a plausible size with too few weights", wavenetFile (configJson (standardShape()), 3),
          "Weight mismatch: provided 3 weights, but the model expects more." },
        { "one model with a long reach", longReach().dump(), "" },
        { "a chain of them past the budget together", chain.dump(), memoryRefused },
        { "a reach of exactly the limit", wavenetFile (exactReach, weightCount ({ { 1, 1, 1, true, { 1 }, 2 } })), "" },
        { "ConvNet of a million channels",
          nam_test::model_json ("ConvNet", { { "channels", 1000000 }, { "dilations", { 1 } }, { "batchnorm", false }, { "activation", "Tanh" } }, { 0.1f }).dump(),
          "ConvNet: channels (1000000) is above the limit of 256" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case overwrites the same file, and loading by path takes the text through the JSON
        // reader too, which matters for the case with a repeated key.
        const auto path = folder.write ("crafted.nam", c.file);
        const auto message = nam_test::error_of ([&] { nam::get_dsp (path); });
        // The matcher returns a bare bool, so the actual message is streamed to make a failure
        // readable.
        EXPECT_TRUE (matches (message, c.message)) << message;
    }

    // Sixteen channels sharing a quarter of a million taps: a megabyte of weights, gigabytes of history. Built from
    // the configuration, since a file of that many weights would only slow the test down.
    const auto linear = nam::linear::create_config (
        { { "receptive_field", 1 << 18 }, { "bias", false }, { "in_channels", 16 }, { "out_channels", 16 } }, -1.0);
    // The configuration is accepted when created above; the refusal is expected from create, which
    // receives 2^18 floats, or 1 MB.
    const auto message = nam_test::error_of ([&] { linear->create (std::vector<float> (1 << 18, 0.0f), -1.0); });
    EXPECT_TRUE (matches (message, "Linear: the model needs * MB at blocks of 4096 frames, above the limit of 512 MB per model"))
        << message;
}

// Models within every size limit whose work per frame no processor could do in real time: refused from their
// configuration, before their weights are copied or their warm-up starts. Built from the configuration with
// zero weights, since files of millions of weights would only slow the test down.
TEST (ModelLimits, WorkPerFrameIsBoundedForEveryArchitecture)
{
    using Create = std::unique_ptr<nam::ModelConfig> (*) (const json&, double);
    // The first layer reads one input and needs 264704 weights, each later one 525824, and the
    // head 257. Two layers come to 790785, below the limit, and three to 1316609.
    const auto lstm = [] (int layers) { return json { { "num_layers", layers }, { "input_size", 1 }, { "hidden_size", 256 } }; };
    const auto lstmWeights = [] (int layers) { return (long) nam::lstm::LSTM::weight_count (1, layers, 1, 256); };
    const auto convnet = [] (int blocks) {
        return json { { "channels", 256 }, { "dilations", std::vector<int> ((size_t) blocks, 1) }, { "batchnorm", false }, { "activation", "Tanh" } };
    };
    // The first block reads one channel; the others 256, over two taps with biases; then the head.
    const auto convnetWeights = [] (long blocks) { return 3L * 256 + (blocks - 1) * (2L * 256 * 256 + 256) + 256 + 1; };
    // One layer of 256 channels: its kernel's taps decide the work.
    const auto wavenet = [] (int taps) { return std::vector<ArrayShape> { { 1, 256, 1, true, { 1 }, taps } }; };

    struct Case
    {
        const char* name;
        Create create;
        json config;
        long weights;
        std::string message; // empty: loads
    };
    // The multiply-adds in each message equal the model's weight count, and the pairs sit on
    // either side of 1048576. ConvNet goes from 920321 at 8 blocks to 1051649 at 9; one more
    // WaveNet tap adds 256 x 256 = 65536 and takes 984322 to 1049858.
    const Case cases[] = {
        { "LSTM of 2 layers of 256", nam::lstm::create_config, lstm (2), lstmWeights (2), "" },
        { "LSTM of 3 layers of 256", nam::lstm::create_config, lstm (3), lstmWeights (3),
          "LSTM: multiply-adds per frame (1316609) is above the limit of 1048576" },
        { "ConvNet of 8 blocks of 256", nam::convnet::create_config, convnet (8), convnetWeights (8), "" },
        { "ConvNet of 9 blocks of 256", nam::convnet::create_config, convnet (9), convnetWeights (9),
          "ConvNet: multiply-adds per frame (1051649) is above the limit of 1048576" },
        { "WaveNet layer of 256 channels, 14 taps", nam::wavenet::create_config, configJson (wavenet (14)), weightCount (wavenet (14)), "" },
        { "WaveNet layer of 256 channels, 15 taps", nam::wavenet::create_config, configJson (wavenet (15)), weightCount (wavenet (15)),
          "WaveNet: multiply-adds per frame (1049858) is above the limit of 1048576" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // This stays outside error_of, since creating the configuration has to succeed even for
        // the refused models. The limit on work is applied by create.
        const auto config = c.create (c.config, -1.0);
        EXPECT_EQ (nam_test::error_of ([&] { config->create (std::vector<float> ((size_t) c.weights, 0.0f), -1.0); }), c.message);
    }
}

// The models inside a file share its work: what the file's outer model already counts leaves the inner ones less.
TEST (ModelLimits, NestedModelsShareTheWorkPerFrame)
{
    const auto small = modelJson (configJson (kTiny), std::vector<float> ((size_t) weightCount (kTiny), 0.1f));
    // Lives until the end of the test, so both loads below draw on one budget, as the models
    // within a single file do.
    const nam::limits::ScopedModelBudget file;
    // Leaves exactly the work of one tiny model. The first load uses it up, and the second is
    // refused although the first model has already been destroyed, so the work is not given back
    // within the scope. The reported figure is the running total and not the second model's own
    // share.
    nam::limits::reserve_model_work (nam::limits::MAX_WORK_PER_FRAME - weightCount (kTiny), "outer model");
    EXPECT_EQ (nam_test::error_of ([&] { nam::get_dsp (small); }), "");
    EXPECT_EQ (nam_test::error_of ([&] { nam::get_dsp (small); }),
               "WaveNet: multiply-adds per frame (" + std::to_string (nam::limits::MAX_WORK_PER_FRAME + weightCount (kTiny))
                   + ") is above the limit of 1048576");
}

TEST (ModelLimits, WidestShapesPlayWithoutAllocating)
{
    const int width = nam::limits::MAX_WIDTH;
    const int outputs = nam::limits::MAX_IO_CHANNELS;

    // WaveNet, every product at its widest: a gated 256-channel convolution (512 x 256), both 1x1s at 256 x 256,
    // and a shifting FiLM of the gated rows (1024 rows).
    auto config = configJson ({ { 1, width, 1, true, { 3 } } });
    auto& layer = config["layers"][0];
    layer["gated"] = true;
    layer["head1x1"] = { { "active", true }, { "out_channels", width }, { "groups", 1 } };
    layer["conv_post_film"] = { { "active", true }, { "shift", true } };
    const auto parsed = nam::wavenet::parse_config_json (config, -1.0);
    // The count is taken from a real layer array because the optional parts change it. The added 1
    // is the model's one weight outside the array.
    const long wavenetWeights = 1 + nam::wavenet::detail::LayerArray (parsed.layer_array_params[0]).get_weight_count();
    // ConvNet: two 256-channel blocks of two taps with biases, then a 16 x 256 head with biases.
    const long convnetWeights = 3L * width + 2L * width * width + width + (long) outputs * width + outputs;
    // LSTM: one layer of 256 over a 256-wide input (one channel of it fed), then a 1 x 256 head.
    const long lstmWeights = 8L * width * width + 6L * width + width + 1;

    const json models[] = {
        modelJson (config, randomWeights (wavenetWeights, 31, 0.05f)),
        nam_test::model_json ("ConvNet",
                              { { "channels", width }, { "dilations", { 1, 2 } }, { "batchnorm", false }, { "activation", "Tanh" },
                                { "out_channels", outputs } },
                              randomWeights (convnetWeights, 41, 0.05f)),
        nam_test::model_json ("LSTM", { { "num_layers", 1 }, { "input_size", width }, { "hidden_size", width } },
                              randomWeights (lstmWeights, 43, 0.05f)),
    };
    const int block = 512;
    for (const auto& file : models)
    {
        SCOPED_TRACE (file.at ("architecture").get<std::string>());
        auto model = nam::get_dsp (file);
        // Buffers are sized and the warm-up happens here, before counting starts, as allocating is
        // acceptable at this stage.
        model->Reset (48000.0, block);
        std::vector<float> input (testSignal (block));
        std::vector<std::vector<float>> channels ((size_t) model->GetOutputChannelCount(), std::vector<float> ((size_t) block));
        std::vector<float*> outs;
        for (auto& channel : channels)
            outs.push_back (channel.data());
        float* in = input.data();
        {
            // The inner scope limits counting to process; the vectors and the output pointers are
            // made before it.
            testing_support::ScopedAllocationCounter allocations;
            model->process (&in, outs.data(), block);
            EXPECT_EQ (allocations.count(), 0u);
        }
        // Confirms that the widest products ended in a number and not in NaN or infinity, looking
        // at the last frame of the last output.
        EXPECT_TRUE (std::isfinite (channels.back().back()));
    }
}

TEST (ModelLimits, BlocksLongerThanTheLargestRunInPieces)
{
    const auto convnetConfig = json { { "channels", 4 }, { "dilations", { 1, 2, 4 } }, { "batchnorm", false }, { "activation", "Tanh" } };
    // The ConvNet's count is 3 x 4 for the first block, which reads one channel, then 2 x 36 for
    // the others and 5 for the head: 89 weights.
    const json models[] = {
        modelJson (configJson (standardShape()), randomWeights (weightCount (standardShape()), 51)),
        modelJson (a2Config (8), randomWeights (a2WeightCount (8), 53, 0.2f)),
        nam_test::model_json ("ConvNet", convnetConfig, randomWeights (3 * 4 + (4 * 4 * 2 + 4) * 2 + 5, 55)),
    };
    // At 904 frames above the largest block, a call cannot be handled in one piece. The signal
    // holds two such calls, so the second also depends on the history left by the first.
    const int longBlock = nam::limits::MAX_BLOCK_FRAMES + 904;
    const auto signal = testSignal (2 * longBlock);
    for (const auto& file : models)
    {
        SCOPED_TRACE (file.at ("architecture").get<std::string>());
        auto model = nam::get_dsp (file);
        model->Reset (48000.0, 1000);
        // The reference run uses 1000-frame calls, which match the size given to Reset.
        const auto expected = runInBlocks (*model, signal, 1000);

        // Clears what the reference run left behind, so that both runs start from the same state,
        // and announces the longer block.
        model->Reset (48000.0, longBlock);
        std::vector<float> input (signal), output (signal.size());
        {
            testing_support::ScopedAllocationCounter allocations;
            for (int start : { 0, longBlock })
            {
                float* in = input.data() + start;
                float* out = output.data() + start;
                model->process (&in, &out, longBlock);
            }
            EXPECT_EQ (allocations.count(), 0u);
        }
        // Different splits may round differently, so the outputs are compared within a tolerance
        // and not bit for bit.
        for (size_t i = 0; i < signal.size(); ++i)
            ASSERT_NEAR (output[i], expected[i], 1e-5f) << "frame " << i;
    }
}
