/*
 * Turns the JSON of a plain WaveNet into a WaveNetConfig and later builds the model from it.
 * parse_config_json loads the optional condition model, has parse_layer_array_json read each entry
 * of "layers", and reads the post-stack head last because it is checked against the last array's
 * head size. For every array, the per-layer lists are brought to the length of "dilations",
 * whether the JSON gives one value or a list. Bad input ends in an exception, so no partly read
 * config is returned. WaveNetConfig::create then hands the parsed parts and the weights to
 * WaveNet.
 */
#include "nam/wavenet_config.h"

#include "nam/get_dsp.h"

#include <sstream>
#include <stdexcept>
#include <string>

namespace nam::wavenet
{
namespace
{
using nlohmann::json;
using activations::ActivationConfig;
using activations::ActivationType;

// The index counts from 0 and each suffix brings its own ": ", as in "Layer array 0: kernel_sizes
// must be an array". Being noreturn, it lets callers carry on without an else after a failed
// check.
[[noreturn]] void failArray (size_t index, const std::string& suffix)
{
    throw std::runtime_error ("Layer array " + std::to_string (index) + suffix);
}

// A key that must be present, read so that an absent one fails with the library's type error for null.
const json& required (const json& object, const char* key)
{
    // Static because the function returns a reference, which must outlive the call.
    static const json null;
    const auto found = object.find (key);
    return found == object.end() ? null : *found;
}

// Sizes go through json_to_int: a number no int holds is refused with its text rather than converted with
// undefined behaviour. Values of other types fail with the library's type error, as get<int> would.
int readInt (const json& value, const char* key)
{
    // The key is quoted into the name passed on, giving for example WaveNet "channels".
    return json_to_int (value, std::string ("WaveNet \"") + key + "\"");
}

// Only an absent key takes the fallback. An explicit null reaches readInt and fails there.
int readIntOr (const json& object, const char* key, int fallback)
{
    const auto found = object.find (key);
    return found == object.end() ? fallback : readInt (*found, key);
}

std::vector<int> readInts (const json& list, const char* key)
{
    if (! list.is_array())
        return list.get<std::vector<int>>(); // fails with the library's type error
    std::vector<int> values;
    values.reserve (list.size());
    for (const auto& value : list)
        values.push_back (readInt (value, key));
    return values;
}

// The match is exact and case-sensitive, so "Gated" or an empty text is refused.
GatingMode gatingModeFromText (const std::string& text)
{
    if (text == "none")
        return NONE;
    if (text == "gated")
        return GATED;
    if (text == "blended")
        return BLENDED;
    throw std::runtime_error ("Invalid gating_mode: " + text);
}

// An absent key and a literal false both give default-constructed parameters. An object switches
// the film on unless it says otherwise: {} gives active true, shift true and groups 1. A value
// that is neither false nor an object, such as true or null, fails with the library's type error.
_FiLMParams readFilm (const json& layer, const char* key)
{
    _FiLMParams params;
    if (! layer.contains (key) || layer.at (key) == json (false))
        return params;
    const json& value = layer.at (key);
    params.active = value.value ("active", true);
    params.shift = value.value ("shift", true);
    params.groups = readIntOr (value, "groups", 1);
    return params;
}

// Counts the layers without checking the type of "dilations", so that the other lists can be
// compared with the count first. A scalar counts as 1 and null as 0; the later readInts call
// refuses whatever is not an array.
size_t layerCountOf (const json& layer)
{
    if (! layer.contains ("dilations"))
        return 0;
    const json& dilations = layer.at ("dilations");
    if (dilations.is_null())
        return 0;
    if (dilations.is_array() || dilations.is_object())
        return dilations.size();
    return 1;
}

// Stream formatting keeps whole rates short in messages: 48000 prints as "48000", where
// std::to_string would give "48000.000000".
std::string formatRate (double rate)
{
    std::ostringstream text;
    text << rate;
    return text.str();
}

// in_channels may be left out or null, since its value is already fixed by the last layer array;
// when given, it serves only as a cross-check.
HeadParams readModelHead (const json& head, int lastHeadSize)
{
    HeadParams params;
    params.in_channels = lastHeadSize;
    if (head.contains ("in_channels") && ! head.at ("in_channels").is_null())
    {
        const int given = readInt (head.at ("in_channels"), "in_channels");
        if (given != lastHeadSize)
            throw std::runtime_error ("WaveNet config: head.in_channels (" + std::to_string (given)
                                      + ") must equal last layer's head_size (" + std::to_string (lastHeadSize) + ")");
    }
    params.channels = readInt (head.at ("channels"), "channels");
    params.out_channels = readInt (head.at ("out_channels"), "out_channels");
    params.kernel_sizes = readInts (head.at ("kernel_sizes"), "kernel_sizes");
    params.activation = ActivationConfig::from_json (head.at ("activation"));
    // Head::GetOutput reads the last convolution with back(), which needs at least one to exist.
    if (params.kernel_sizes.empty())
        throw std::runtime_error ("WaveNet config: head.kernel_sizes must be non-empty");
    return params;
}
} // namespace

// Every per-layer list must leave here with one entry per dilation, in the same order, because
// layers are described by a shared index. Scalars are repeated n times and arrays must have
// exactly n entries.
LayerArrayParams parse_layer_array_json (const json& layer, size_t i)
{
    const int groupsInput = readIntOr (layer, "groups_input", 1);
    const int groupsInputMixin = readIntOr (layer, "groups_input_mixin", 1);
    const int channels = readInt (required (layer, "channels"), "channels");
    const int bottleneck = readIntOr (layer, "bottleneck", channels);

    Layer1x1Params layer1x1;
    // When the object is present, both "active" and "groups" are mandatory; when it is absent, the
    // defaults of Layer1x1Params stay.
    if (layer.contains ("layer1x1"))
    {
        const json& value = layer.at ("layer1x1");
        layer1x1.active = value.at ("active").get<bool>();
        layer1x1.groups = readInt (value.at ("groups"), "groups");
    }

    const int inputSize = readInt (required (layer, "input_size"), "input_size");
    const int conditionSize = readInt (required (layer, "condition_size"), "condition_size");

    // The older form with head_size and head_bias has no keys for dilation or kernel size, so it
    // keeps these values of 1.
    int headSize = 0, headDilation = 1, headKernelSize = 1;
    bool headBias = false;
    if (layer.contains ("head") && ! layer.at ("head").is_null())
    {
        const json& head = layer.at ("head");
        if (! head.is_object())
            failArray (i, ": 'head' must be a JSON object");
        headSize = readInt (head.at ("out_channels"), "out_channels");
        headDilation = readIntOr (head, "head_dilation", 1);
        headKernelSize = readInt (head.at ("kernel_size"), "kernel_size");
        headBias = head.at ("bias").get<bool>();
        if (headKernelSize < 1)
            failArray (i, ": head.kernel_size must be >= 1");
    }
    else
    {
        if (! layer.contains ("head_size"))
            failArray (i, ": expected 'head' object with out_channels, kernel_size, and bias, or legacy 'head_size' "
                          "and 'head_bias'");
        headSize = readInt (required (layer, "head_size"), "head_size");
        headBias = layer.at ("head_bias").get<bool>();
    }

    const size_t n = layerCountOf (layer);

    std::vector<int> kernelSizes;
    const bool hasKernelSize = layer.contains ("kernel_size");
    const bool hasKernelSizes = layer.contains ("kernel_sizes");
    if (hasKernelSize && hasKernelSizes)
        failArray (i, ": only one of kernel_size (int) or kernel_sizes (array) may be provided");
    if (! hasKernelSize && ! hasKernelSizes)
        failArray (i, ": either kernel_size (int) or kernel_sizes (array) must be provided");
    // One kernel size serves all layers: 3 with four dilations becomes 3, 3, 3, 3. The value is
    // read even when n is 0, so a wrong type still fails.
    if (hasKernelSize)
        kernelSizes.assign (n, readInt (layer.at ("kernel_size"), "kernel_size"));
    else
    {
        const json& list = layer.at ("kernel_sizes");
        if (! list.is_array())
            failArray (i, ": kernel_sizes must be an array");
        for (const auto& entry : list)
            kernelSizes.push_back (readInt (entry, "kernel_sizes"));
        if (kernelSizes.size() != n)
            failArray (i, ": kernel_sizes array size (" + std::to_string (kernelSizes.size())
                              + ") must match dilations size (" + std::to_string (n) + ")");
    }

    std::vector<ActivationConfig> activationConfigs;
    const json& activation = required (layer, "activation");
    if (activation.is_array())
    {
        for (const auto& entry : activation)
            activationConfigs.push_back (ActivationConfig::from_json (entry));
        if (activationConfigs.size() != n)
            failArray (i, ": activation array size (" + std::to_string (activationConfigs.size())
                              + ") must match dilations size (" + std::to_string (n) + ")");
    }
    else
        activationConfigs.assign (n, ActivationConfig::from_json (activation));

    std::vector<GatingMode> gatingModes;
    std::vector<ActivationConfig> secondaryConfigs;
    // Layers without gating still get an entry, which keeps secondaryConfigs aligned with
    // gatingModes by index.
    const ActivationConfig placeholder;
    const ActivationConfig sigmoid = ActivationConfig::simple (ActivationType::Sigmoid);
    const bool hasSecondary = layer.contains ("secondary_activation");
    // Without "gating_mode" the boolean "gated" decides for the whole array, and a gated array
    // gets sigmoid; "secondary_activation" is not consulted on this path.
    if (! layer.contains ("gating_mode"))
    {
        const bool gated = layer.contains ("gated") && layer.at ("gated").get<bool>();
        gatingModes.assign (n, gated ? GATED : NONE);
        secondaryConfigs.assign (n, gated ? sigmoid : placeholder);
    }
    else if (layer.at ("gating_mode").is_array())
    {
        const json& modes = layer.at ("gating_mode");
        // k counts from 1 so that it is also the list length needed so far: at the third layer a
        // list of two fails with "at least 3" before list[k - 1] could read past its end. Ungated
        // layers still take up a place in the list, so modes gated, none, blended use entries 0
        // and 2.
        for (size_t k = 1; k <= modes.size(); ++k)
        {
            const GatingMode mode = gatingModeFromText (modes[k - 1].get<std::string>());
            gatingModes.push_back (mode);
            if (mode == NONE)
                secondaryConfigs.push_back (placeholder);
            else if (! hasSecondary)
                secondaryConfigs.push_back (sigmoid);
            else if (layer.at ("secondary_activation").is_array())
            {
                const json& list = layer.at ("secondary_activation");
                if (list.size() < k)
                    failArray (i, ": secondary_activation array size must be at least " + std::to_string (k));
                secondaryConfigs.push_back (ActivationConfig::from_json (list[k - 1]));
            }
            else
                secondaryConfigs.push_back (ActivationConfig::from_json (layer.at ("secondary_activation")));
        }
        if (gatingModes.size() != n)
            failArray (i, ": gating_mode array size (" + std::to_string (gatingModes.size())
                              + ") must match dilations size (" + std::to_string (n) + ")");
        // The loop looks at the list only for gated or blended layers and only for being too
        // short. This catches the rest, such as three entries for two layers, or a wrong length
        // when every mode is "none".
        if (hasSecondary && layer.at ("secondary_activation").is_array()
            && layer.at ("secondary_activation").size() != n)
            failArray (i, ": secondary_activation array size (" + std::to_string (layer.at ("secondary_activation").size())
                              + ") must match dilations size (" + std::to_string (n) + ")");
    }
    else
    {
        const GatingMode mode = gatingModeFromText (layer.at ("gating_mode").get<std::string>());
        gatingModes.assign (n, mode);
        if (mode == NONE)
            secondaryConfigs.assign (n, placeholder);
        else
            secondaryConfigs.assign (n, hasSecondary ? ActivationConfig::from_json (layer.at ("secondary_activation"))
                                                     : sigmoid);
    }

    Head1x1Params head1x1;
    // Defaults to the array's channels; head_width uses this value only when head1x1 is active.
    head1x1.out_channels = channels;
    if (layer.contains ("head1x1"))
    {
        const json& value = layer.at ("head1x1");
        head1x1.active = value.at ("active").get<bool>();
        head1x1.out_channels = readInt (value.at ("out_channels"), "out_channels");
        head1x1.groups = readInt (value.at ("groups"), "groups");
    }

    const _FiLMParams convPre = readFilm (layer, "conv_pre_film");
    const _FiLMParams convPost = readFilm (layer, "conv_post_film");
    const _FiLMParams mixinPre = readFilm (layer, "input_mixin_pre_film");
    const _FiLMParams mixinPost = readFilm (layer, "input_mixin_post_film");
    const _FiLMParams activationPre = readFilm (layer, "activation_pre_film");
    const _FiLMParams activationPost = readFilm (layer, "activation_post_film");
    const _FiLMParams layer1x1Post = readFilm (layer, "layer1x1_post_film");
    const _FiLMParams head1x1Post = readFilm (layer, "head1x1_post_film");

    // A film object with "active": false passes, even without a layer1x1.
    if (layer1x1Post.active && ! layer1x1.active)
        failArray (i, ": layer1x1_post_film cannot be active when layer1x1.active is false");

    // Refuses the non-array forms that layerCountOf counted, so from here on n equals
    // dilations.size().
    std::vector<int> dilations = readInts (required (layer, "dilations"), "dilations");

    // The eight film arguments share one type, as do the neighbouring integers, so a swapped pair
    // would compile without complaint. Keep them in the constructor's order.
    return LayerArrayParams (inputSize, conditionSize, headSize, headDilation, headKernelSize, channels, bottleneck,
                             std::move (kernelSizes), std::move (dilations), std::move (activationConfigs),
                             std::move (gatingModes), headBias, groupsInput, groupsInputMixin, layer1x1, head1x1,
                             std::move (secondaryConfigs), convPre, convPost, mixinPre, mixinPost, activationPre,
                             activationPost, layer1x1Post, head1x1Post);
}

WaveNetConfig parse_config_json (const json& config, double expected_sample_rate)
{
    WaveNetConfig result;
    if (config.contains ("condition_dsp") && ! config.at ("condition_dsp").is_null())
    {
        // The condition model is built in full here, while the outer model is only parsed. The
        // result owns it until create moves it on.
        result.condition_dsp = get_dsp (config.at ("condition_dsp"), DspLoadOptions {});
        const double conditionRate = result.condition_dsp->GetExpectedSampleRate();
        // The rates must match exactly, with no tolerance; a NaN on either side counts as a
        // mismatch.
        if (! (conditionRate == expected_sample_rate))
            throw std::runtime_error ("Condition DSP expected sample rate (" + formatRate (conditionRate)
                                      + ") doesn't match WaveNet expected sample rate ("
                                      + formatRate (expected_sample_rate) + "!\n");
    }

    const json& layers = config.at ("layers");
    for (size_t i = 0; i < layers.size(); ++i)
        result.layer_array_params.push_back (parse_layer_array_json (layers[i], i));

    // A null "head" means the same as none.
    result.with_head = config.contains ("head") && ! config.at ("head").is_null();
    result.head_scale = config.at ("head_scale").get<float>();
    result.in_channels = readIntOr (config, "in_channels", 1);
    // Must come before the head is read, because back() on an empty vector is undefined.
    if (result.layer_array_params.empty())
        throw std::runtime_error ("WaveNet config requires at least one layer array");
    if (result.with_head)
        result.head_params = readModelHead (config.at ("head"), result.layer_array_params.back().head_size);
    return result;
}

// Moves head_params and condition_dsp out of the config, so a config is good for one model;
// layer_array_params and the scalar settings stay as they were.
std::unique_ptr<DSP> WaveNetConfig::create (std::vector<float> weights, double expected_sample_rate)
{
    return std::make_unique<WaveNet> (in_channels, layer_array_params, head_scale, with_head, std::move (head_params),
                                      std::move (weights), std::move (condition_dsp), expected_sample_rate);
}
} // namespace nam::wavenet
