/*
 * Tests ConvNet, a stack of dilated two-tap convolution blocks followed by a linear head, from
 * configuration to output. The helpers build a JSON config, ask ConvNet how many weights it needs
 * and create the model from a flat weight list. That list is consumed strictly in order, block by
 * block and then the head, so its length must match exactly. The final test compares the model
 * with a plain whole-signal evaluation, in several block sizes and with no allocation allowed
 * while processing.
 */
#include "NamTestSupport.h"

#include "nam/convnet.h"
#include "nam/get_dsp.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using json = nlohmann::json;
using nam::convnet::ConvNet;

// Leaves out groups, in_channels and out_channels, so their defaults apply unless a test adds the
// keys.
json convnet_config (int channels, std::vector<int> dilations, bool batchnorm, json activation = "Tanh")
{
    return { { "channels", channels }, { "dilations", dilations }, { "batchnorm", batchnorm },
             { "activation", activation } };
}

// Takes the count from the parsed config, so defaults for absent keys are included.
size_t weight_count (const json& config)
{
    const auto parsed = nam::convnet::parse_config_json (config);
    return static_cast<size_t> (ConvNet::weight_count (parsed.in_channels, parsed.out_channels, parsed.channels,
                                                       parsed.dilations, parsed.batchnorm, parsed.groups));
}

std::unique_ptr<nam::DSP> convnet_from (const json& config, std::vector<float> weights)
{
    return nam::convnet::create_config (config, 48000.0)->create (std::move (weights), 48000.0);
}

TEST (ConvNetModel, HistoryAndPrewarmFollowTheDilations)
{
    struct Case
    {
        std::vector<int> dilations;
        int receptiveField;
        int prewarm;
    };
    // The history equals the largest dilation, as each block looks back once by its own dilation.
    // The prewarm adds up the whole stack plus the current frame: 1 + 1 + 2 + 4 + 8 = 16, and 1 +
    // 3 + 7 + 7 + 2 = 20.
    for (const auto& c : { Case { { 1, 2, 4, 8 }, 8, 16 }, Case { { 3, 7, 7, 2 }, 7, 20 } })
    {
        const auto config = convnet_config (2, c.dilations, false);
        auto model = convnet_from (config, std::vector<float> (weight_count (config), 0.1f));
        auto& convnet = dynamic_cast<ConvNet&> (*model);
        EXPECT_EQ (convnet.GetReceptiveField(), c.receptiveField);
        EXPECT_EQ (convnet.GetPrewarmSamples(), c.prewarm);
    }
}

TEST (ConvNetModel, LayoutChecks)
{
    // Two channels, one block: the convolution has 2 x 1 x 2 weights plus 2 biases without batch norm, or no
    // bias and 4 x 2 + 1 batch-norm values with it; the head 2 weights and 1 bias.
    EXPECT_EQ (weight_count (convnet_config (2, { 1 }, false)), 4u + 2u + 3u);
    EXPECT_EQ (weight_count (convnet_config (2, { 1 }, true)), 4u + 9u + 3u);

    struct Case
    {
        const char* name;
        json config;
        size_t weights;
        std::string message; // empty: accepted
    };
    // With two groups each output sees half of the inputs. The first block has 4 * 2 * 2 / 2 = 8
    // weights and 4 biases, the second 4 * 4 * 2 / 2 = 16 and 4, and the head 4 and 1, which gives
    // the 12 + 20 + 5 below.
    auto grouped = convnet_config (4, { 1, 2 }, false);
    grouped["groups"] = 2;
    grouped["in_channels"] = 2;
    auto noGroups = convnet_config (2, { 1 }, false);
    noGroups["groups"] = 0;
    auto manyInputs = convnet_config (2, { 1 }, false);
    manyInputs["in_channels"] = 1000000;
    auto noActivation = convnet_config (2, { 1 }, false);
    noActivation.erase ("activation");
    // Two channels with two dilations need 13 + 17 + 3 = 33 weights with batch norm, so 34 is one
    // too many, and 6 + 10 + 3 = 19 without it, so 18 is one short. The size limit applies to 1
    // plus the sum of the dilations, not to the largest: two of 1 << 20 give 2097153, one above
    // 2097152. In the "no channels" case, out_channels in the message is the convolution's output
    // count, which comes from the config's channels.
    const Case cases[] = {
        { "batch norm", convnet_config (2, { 1, 2 }, true), 13 + 17 + 3, "" },
        { "grouped", grouped, 12 + 20 + 5, "" },
        { "one extra weight", convnet_config (2, { 1, 2 }, true), 34, "Didn't touch all the weights when initializing ConvNet" },
        { "one weight short", convnet_config (2, { 1, 2 }, false), 18, "ConvNet: weight array too short (needs 19, has 18)" },
        { "no weights", convnet_config (16, { 1, 2, 4 }, true), 0, "ConvNet: weight array too short (needs 1268, has 0)" },
        { "no dilations", convnet_config (2, {}, false), 3, "ConvNet: 'dilations' must be a non-empty array" },
        { "negative dilation", convnet_config (2, { 1, -4 }, false), 19, "ConvNet: dilation (-4) must be at least 1" },
        { "huge dilation", convnet_config (2, { 1 << 30 }, false), 9, "ConvNet: receptive field (1073741825) is above the limit of 2097152" },
        { "dilations adding up past the limit", convnet_config (2, { 1 << 20, 1 << 20 }, false), 19,
          "ConvNet: receptive field (2097153) is above the limit of 2097152" },
        { "no groups", noGroups, 9, "numGroups (0) must be >= 1" },
        { "a million inputs", manyInputs, 9, "ConvNet: in_channels (1000000) is above the limit of 16" },
        { "no channels", convnet_config (0, { 1 }, false), 1, "channel counts must be >= 1 (in_channels 1, out_channels 0)" },
        { "missing activation", noActivation, 9, "ConvNet config is missing required key \"activation\"." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The weights are all 0.1 because only their number matters here.
        const auto message = nam_test::message_of<std::runtime_error> (
            [&] { convnet_from (c.config, std::vector<float> (c.weights, 0.1f)); });
        EXPECT_EQ (message, c.message.empty() ? "no error" : c.message);
    }
}

TEST (ConvNetModel, BatchNormIsFoldedIntoScaleAndOffset)
{
    // One channel, dilation 1: the convolution passes the current frame (taps: previous 0, current 1). Mean 1,
    // variance 3, weight 2, bias 0.5, eps 1 give scale 1 and offset -0.5, so an input of 1 becomes 0.5.
    const std::vector<float> weights { 0.0f, 1.0f, /* norm */ 1.0f, 3.0f, 2.0f, 0.5f, 1.0f, /* head */ 1.0f, 0.0f };
    // The scale is 2 / sqrt (3 + 1) = 1 and the offset 0.5 - 1 * 1 = -0.5. ReLU leaves the
    // positive 0.5 unchanged, and the head multiplies by 1 and adds 0.
    auto model = convnet_from (convnet_config (1, { 1 }, true, "ReLU"), weights);
    model->Reset (48000.0, 4);
    // Six frames exceed the maximum block of 4 set by Reset, so they have to be processed in
    // parts. The first frame gives 0.5 as well, because the tap on the previous frame has weight
    // 0.
    for (float y : nam_test::run (*model, std::vector<float> (6, 1.0f), { 4 }))
        EXPECT_FLOAT_EQ (y, 0.5f);
}

// A direct evaluation of the network over the whole signal, independent of blocks and histories.
std::vector<std::vector<float>> reference (const std::vector<float>& input, int channels, const std::vector<int>& dilations,
                                           int outputs, const std::vector<float>& weights)
{
    // Signed, so that t - dilation and the comparison with an int dilation work without unsigned
    // wrap-around.
    const auto frames = static_cast<long> (input.size());
    // One vector per channel; the network input is a single channel, and later passes hold a
    // block's outputs.
    std::vector<std::vector<float>> signal { input };
    // Read position in the flat list. The loops below must read in the model's own order, or every
    // later weight shifts.
    size_t w = 0;
    for (int dilation : dilations)
    {
        const auto inputs = signal.size();
        std::vector<std::vector<float>> next (static_cast<size_t> (channels), std::vector<float> (input.size()));
        std::vector<std::vector<float>> past (static_cast<size_t> (channels), std::vector<float> (inputs)),
            now (static_cast<size_t> (channels), std::vector<float> (inputs));
        // All taps of the block come first, by output and then input, with the older tap before
        // the current one. The biases follow as a group, which is why they are read in a separate
        // loop.
        for (int o = 0; o < channels; ++o)
            for (size_t i = 0; i < inputs; ++i)
            {
                past[(size_t) o][i] = weights[w++];
                now[(size_t) o][i] = weights[w++];
            }
        for (int o = 0; o < channels; ++o)
        {
            const float bias = weights[w++];
            for (long t = 0; t < frames; ++t)
            {
                float sum = bias;
                // Frames before the start count as zero in every layer: with dilation 8, the past
                // tap adds nothing until t reaches 8.
                for (size_t i = 0; i < inputs; ++i)
                    sum += now[(size_t) o][i] * signal[i][(size_t) t]
                           + (t >= dilation ? past[(size_t) o][i] * signal[i][(size_t) (t - dilation)] : 0.0f);
                next[(size_t) o][(size_t) t] = std::tanh (sum);
            }
        }
        // Replaced only after all outputs are done, since each of them reads every channel of the
        // previous block.
        signal = next;
    }
    std::vector<std::vector<float>> result (static_cast<size_t> (outputs), std::vector<float> (input.size()));
    // The head stores one row of channel weights per output and then all biases. With 3 channels
    // and 2 outputs, the weight of output 1 for channel 2 is at head + 5, and the biases are at
    // head + 6 and head + 7.
    const size_t head = w;
    for (int o = 0; o < outputs; ++o)
        for (long t = 0; t < frames; ++t)
        {
            float sum = weights[head + (size_t) (outputs * channels + o)];
            for (int c = 0; c < channels; ++c)
                sum += weights[head + (size_t) (o * channels + c)] * signal[(size_t) c][(size_t) t];
            result[(size_t) o][(size_t) t] = sum;
        }
    return result;
}

TEST (ConvNetModel, MatchesADirectEvaluationInAnyBlockSizeWithoutAllocating)
{
    // A warm-up would run the network before the first frame and leave values caused by the biases
    // in the inner histories, whereas the reference takes them as zero.
    nam::ScopedPrewarmOnResetDefault noPrewarm (false);
    const std::vector<int> dilations { 1, 2, 4, 8 };
    auto config = convnet_config (3, dilations, false);
    config["out_channels"] = 2;
    const auto weights = nam_test::random_weights (weight_count (config), 11, 0.6f);

    std::vector<float> input (300);
    // The extra 0.5 at frame 7 adds a sharp jump to the slow sine, so a tap reading the wrong
    // frame shows up clearly.
    for (size_t t = 0; t < input.size(); ++t)
        input[t] = 0.8f * std::sin (0.05f * static_cast<float> (t)) + (t == 7 ? 0.5f : 0.0f);
    const auto expected = reference (input, 3, dilations, 2, weights);

    auto model = nam::get_dsp (nam_test::model_json ("ConvNet", config, weights));
    for (int blockSize : { 1, 3, 64 })
    {
        SCOPED_TRACE (blockSize);
        model->Reset (48000.0, 64); // clears every history, so each pass starts from silence
        std::vector<float> left (input.size()), right (input.size());
        // Starts after the output vectors exist, so only allocations made while processing are
        // counted.
        testing_support::ScopedAllocationCounter counter;
        for (size_t done = 0; done < input.size(); done += static_cast<size_t> (blockSize))
        {
            // Shortens the last block: with 64, four full blocks cover 256 frames and the fifth
            // takes the remaining 44.
            const int n = static_cast<int> (std::min<size_t> (static_cast<size_t> (blockSize), input.size() - done));
            float* in[] = { input.data() + done };
            float* out[] = { left.data() + done, right.data() + done };
            model->process (in, out, n);
        }
        EXPECT_EQ (counter.count(), 0u);
        for (size_t t = 0; t < input.size(); ++t)
        {
            // The tolerance leaves room for rounding, as the model may add the same terms in
            // another order than the reference.
            ASSERT_NEAR (left[t], expected[0][t], 1e-5f) << "frame " << t;
            ASSERT_NEAR (right[t], expected[1][t], 1e-5f) << "frame " << t;
        }
    }
}
} // namespace
