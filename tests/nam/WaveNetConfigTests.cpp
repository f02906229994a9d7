/*
 * Pins down how WaveNet JSON becomes parameters: accepted spellings, defaults, and the exact text
 * of refusals. The cases start from one valid config, change a key or two and hand the result to
 * the parser, while small helpers turn an exception into its message so that a table of expected
 * strings can be checked in a loop. The strings are compared whole, so rewording a message in the
 * parser breaks these tests. The last test goes beyond parsing: it builds a model with a nested
 * condition model and plays a signal through it.
 */
#include "NamTestSupport.h"
#include "WaveNetFixtures.h"

#include "nam/get_dsp.h"
#include "nam/wavenet_config.h"
#include "nam/wavenet_dispatch.h"

#include <gtest/gtest.h>

using namespace wavenet_fixtures;
using nam::wavenet::parse_config_json;
using nam::wavenet::parse_layer_array_json;
using nlohmann::json;

namespace
{
// A valid layer array in the legacy spelling: head_size with head_bias, and a single kernel_size.
// Its two dilations set the length that per-layer arrays must match, which is why the one-element
// arrays in the cases are refused as (1) against (2).
json baseLayer()
{
    return { { "input_size", 1 },   { "condition_size", 1 }, { "channels", 4 },
             { "head_size", 1 },    { "head_bias", true },   { "kernel_size", 3 },
             { "dilations", { 1, 2 } }, { "activation", "Tanh" } };
}

// Replaces whole top-level values and does not merge nested objects, so a change to head has to
// spell out the complete object. The layer is taken by value, which leaves the caller's copy as it
// was.
json withChanges (json layer, const json& changes)
{
    for (const auto& [key, value] : changes.items())
    {
        // A marker string stands for removal, because storing null would leave the key present in
        // the layer.
        if (value.is_string() && value.get<std::string>() == "<remove>")
            layer.erase (key);
        else
            layer[key] = value;
    }
    return layer;
}

// The index 3 passed here is the one that appears in the messages as "Layer array 3". A layer that
// parses gives back an empty string, which equals none of the expected messages, so a check that
// stops throwing fails its case.
std::string layerError (const json& layer)
{
    try
    {
        parse_layer_array_json (layer, 3);
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return {};
}

// The created config is dropped, since just the error text counts. The default rate of -1 is also
// what a nested model without a stated sample rate reports, so the two agree unless a test passes
// another rate.
std::string configError (const json& config, double rate = -1.0)
{
    return nam_test::error_of ([&] { nam::wavenet::create_config (config, rate); });
}
} // namespace

TEST (WaveNetLayerArrayConfig, Messages)
{
    struct Case
    {
        const char* name;
        json changes;
        std::string message;
    };
    // The secondary activation meets two length checks. With modes none, gated the second layer
    // needs entry 1 of a one-entry array, giving "at least 2"; with gated, none entry 0 exists and
    // the comparison with the dilation count refuses it. The empty dilations case passes the
    // length comparisons, 0 against 0, and is stopped by LayerArrayParams instead, hence the
    // message without a layer index.
    const Case cases[] = {
        { "no head", { { "head_size", "<remove>" } },
          "Layer array 3: expected 'head' object with out_channels, kernel_size, and bias, or legacy 'head_size' and 'head_bias'" },
        { "head not object", { { "head", 5 } }, "Layer array 3: 'head' must be a JSON object" },
        { "head kernel 0", { { "head", { { "out_channels", 1 }, { "kernel_size", 0 }, { "bias", true } } } },
          "Layer array 3: head.kernel_size must be >= 1" },
        { "both kernel keys", { { "kernel_sizes", { 3, 3 } } },
          "Layer array 3: only one of kernel_size (int) or kernel_sizes (array) may be provided" },
        { "no kernel key", { { "kernel_size", "<remove>" } },
          "Layer array 3: either kernel_size (int) or kernel_sizes (array) must be provided" },
        { "kernel sizes not array", { { "kernel_size", "<remove>" }, { "kernel_sizes", 3 } },
          "Layer array 3: kernel_sizes must be an array" },
        { "kernel sizes length", { { "kernel_size", "<remove>" }, { "kernel_sizes", { 3 } } },
          "Layer array 3: kernel_sizes array size (1) must match dilations size (2)" },
        { "activation length", { { "activation", { "Tanh" } } },
          "Layer array 3: activation array size (1) must match dilations size (2)" },
        { "secondary too short", { { "gating_mode", { "none", "gated" } }, { "secondary_activation", { "Tanh" } } },
          "Layer array 3: secondary_activation array size must be at least 2" },
        { "secondary length", { { "gating_mode", { "gated", "none" } }, { "secondary_activation", { "ReLU" } } },
          "Layer array 3: secondary_activation array size (1) must match dilations size (2)" },
        { "gating length", { { "gating_mode", { "none" } } },
          "Layer array 3: gating_mode array size (1) must match dilations size (2)" },
        { "gating text", { { "gating_mode", "Gated" } }, "Invalid gating_mode: Gated" },
        { "layer film without 1x1",
          { { "layer1x1", { { "active", false }, { "groups", 1 } } }, { "layer1x1_post_film", json::object() } },
          "Layer array 3: layer1x1_post_film cannot be active when layer1x1.active is false" },
        { "empty dilations", { { "kernel_size", "<remove>" }, { "kernel_sizes", json::array() }, { "dilations", json::array() } },
          "LayerArrayParams: kernel_sizes must not be empty" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (layerError (withChanges (baseLayer(), c.changes)), c.message);
    }
    // Values of the wrong JSON type surface as the library's own exceptions, so the exception type
    // is checked and not the text. A bare true is refused for a FiLM stage, although false is
    // accepted as off in the next test.
    EXPECT_THROW (parse_layer_array_json (withChanges (baseLayer(), { { "conv_pre_film", true } }), 0), json::exception);
    EXPECT_THROW (parse_layer_array_json (withChanges (baseLayer(), { { "channels", "<remove>" } }), 0), json::type_error);
}

TEST (WaveNetLayerArrayConfig, ReadsCurrentAndOlderForms)
{
    // One kernel_size of 3 is spread over both dilations as { 3, 3 }, and without a head object
    // the head kernel and dilation are 1. The bottleneck and head1x1.out_channels fall back to the
    // 4 channels.
    const auto old = parse_layer_array_json (baseLayer(), 0);
    EXPECT_EQ (old.kernel_sizes, (std::vector<int> { 3, 3 }));
    EXPECT_EQ (old.head_kernel_size, 1);
    EXPECT_EQ (old.head_dilation, 1);
    EXPECT_EQ (old.bottleneck, 4);
    EXPECT_TRUE (old.layer1x1.active);
    EXPECT_FALSE (old.head1x1.active);
    EXPECT_EQ (old.head1x1.out_channels, 4);
    EXPECT_EQ (old.gating_modes[1], nam::wavenet::NONE);

    // The old gated flag fixes the secondary activation to Sigmoid: the ReLU given beside it has
    // no effect.
    const auto gated = parse_layer_array_json (withChanges (baseLayer(), { { "gated", true }, { "secondary_activation", "ReLU" } }), 0);
    EXPECT_EQ (gated.gating_modes[0], nam::wavenet::GATED);
    EXPECT_EQ (gated.secondary_activation_configs[1].type, nam::activations::ActivationType::Sigmoid);

    // A single gating_mode string applies to both layers, and Sigmoid is used when no secondary
    // activation is named.
    const auto blended = parse_layer_array_json (withChanges (baseLayer(), { { "gating_mode", "blended" } }), 0);
    EXPECT_EQ (blended.gating_modes[1], nam::wavenet::BLENDED);
    EXPECT_EQ (blended.secondary_activation_configs[0].type, nam::activations::ActivationType::Sigmoid);

    // The base still carries head_size 1, so reading back 2 shows that the head object wins over
    // the legacy keys. For a FiLM stage an empty object means active with shift on, false means
    // inactive, and an object with fields overrides just those.
    const auto current = parse_layer_array_json (
        withChanges (baseLayer(), { { "head", { { "out_channels", 2 }, { "kernel_size", 4 }, { "bias", false }, { "head_dilation", 3 } } },
                                    { "conv_pre_film", json::object() },
                                    { "conv_post_film", false },
                                    { "activation_post_film", { { "shift", false }, { "groups", 2 } } } }),
        0);
    EXPECT_EQ (current.head_size, 2);
    EXPECT_EQ (current.head_kernel_size, 4);
    EXPECT_EQ (current.head_dilation, 3);
    EXPECT_TRUE (current.conv_pre_film.active && current.conv_pre_film.shift);
    EXPECT_FALSE (current.conv_post_film.active);
    EXPECT_TRUE (current.activation_post_film.active);
    EXPECT_FALSE (current.activation_post_film.shift);
    EXPECT_EQ (current.activation_post_film.groups, 2);
}

TEST (WaveNetConfig, Messages)
{
    auto config = configJson ({ { 1, 4, 1, true, { 1, 2 } } });
    struct Case
    {
        const char* name;
        json config;
        std::string message;
    };
    // Changes a copy of the captured config, so no case can influence the next one.
    auto with = [&] (const char* key, json value) {
        auto changed = config;
        changed[key] = std::move (value);
        return changed;
    };
    // Repeats the one valid layer once per method. The expected message names the second entry, so
    // the method check has to look beyond the first layer.
    auto slimmable = [&] (json methods) {
        auto changed = config;
        changed["layers"] = json::array();
        for (const auto& method : methods)
        {
            auto layer = config["layers"][0];
            layer["slimmable"] = { { "method", method } };
            changed["layers"].push_back (layer);
        }
        return changed;
    };
    const Case cases[] = {
        { "null layers", with ("layers", nullptr), "WaveNet config requires at least one layer array" },
        { "empty layers", with ("layers", json::array()), "WaveNet config requires at least one layer array" },
        { "head in_channels", with ("head", { { "in_channels", 3 }, { "channels", 2 }, { "out_channels", 1 }, { "kernel_sizes", { 1 } }, { "activation", "Tanh" } }),
          "WaveNet config: head.in_channels (3) must equal last layer's head_size (1)" },
        { "head kernel sizes", with ("head", { { "channels", 2 }, { "out_channels", 1 }, { "kernel_sizes", json::array() }, { "activation", "Tanh" } }),
          "WaveNet config: head.kernel_sizes must be non-empty" },
        { "unknown slimming", slimmable ({ "", "halve", "slice_channels_uniform" }),
          "SlimmableWavenet: unsupported slimmable method 'halve'" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (configError (c.config), c.message);
    }
    // A missing channels key in the head gives out_of_range, whereas the same omission in a layer
    // array gives type_error, so code that catches one does not catch the other.
    EXPECT_THROW (nam::wavenet::create_config (
                      with ("head", { { "out_channels", 1 }, { "kernel_sizes", { 1 } }, { "activation", "Tanh" } }), -1.0),
                  json::out_of_range);
}

TEST (WaveNetConfig, DefaultsAndHead)
{
    // A head_size of 2 lets an in_channels derived from it be told apart from the model's own
    // input count of 1.
    auto config = configJson ({ { 1, 4, 2, true, { 1, 2 } } });
    const auto plain = parse_config_json (config, -1.0);
    EXPECT_FALSE (plain.with_head);
    EXPECT_FALSE (plain.head_params.has_value());
    EXPECT_EQ (plain.in_channels, 1);
    EXPECT_FLOAT_EQ (plain.head_scale, 0.02f);

    // A null in_channels counts as not given, and the last layer array's head_size is taken in its
    // place.
    config["head"] = { { "in_channels", nullptr }, { "channels", 3 }, { "out_channels", 1 }, { "kernel_sizes", { 1 } }, { "activation", "Tanh" } };
    const auto headed = parse_config_json (config, -1.0);
    ASSERT_TRUE (headed.head_params.has_value());
    EXPECT_EQ (headed.head_params->in_channels, 2);
}

TEST (WaveNetConfig, ConditionModelRateMustMatch)
{
    const std::vector<ArrayShape> inner { { 1, 2, 1, true, { 1 } } };
    auto config = configJson ({ { 1, 4, 1, true, { 1, 2 } } });
    // modelJson writes no sample rate, so the nested model reports -1. That conflicts with 48000
    // and agrees with -1, where configError returns an empty string.
    config["condition_dsp"] = modelJson (configJson (inner), randomWeights (weightCount (inner), 2));
    EXPECT_EQ (configError (config, 48000.0),
               "Condition DSP expected sample rate (-1) doesn't match WaveNet expected sample rate (48000!\n");
    EXPECT_EQ (configError (config, -1.0), "");

    // The condition model's one output row feeds every layer; the model then plays.
    const std::vector<ArrayShape> outer { { 1, 4, 1, true, { 1, 2 } } };
    // The weights given here are the outer model's alone; the condition model carries its own
    // inside condition_dsp.
    auto model = nam::get_dsp (modelJson (config, randomWeights (weightCount (outer), 3)));
    // With kernel 3 a layer looks back 2 * dilation frames: 2 for the condition model's dilation
    // 1, then 2 and 4 for the outer dilations 1 and 2. Adding the current frame gives 9, so the
    // reach of the nested model adds to that of the outer one.
    EXPECT_EQ (model->GetPrewarmSamples(), 1 + 2 + (2 + 4));
    model->Reset (48000.0, 32);
    for (float v : runInBlocks (*model, testSignal (100), 32))
        EXPECT_TRUE (std::isfinite (v));
}
