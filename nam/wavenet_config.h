#pragma once

#include "nam/registry.h"
#include "nam/wavenet.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <vector>

namespace nam::wavenet
{
/** The one slimming method the dispatch accepts. */
inline constexpr const char* SLIMMABLE_METHOD = "slice_channels_uniform";

/** A parsed plain WaveNet "config"; create builds the model once the weights are known. */
class WaveNetConfig : public ModelConfig
{
public:
    WaveNetConfig() = default;
    WaveNetConfig (WaveNetConfig&&) = default;
    WaveNetConfig& operator= (WaveNetConfig&&) = default;
    ~WaveNetConfig() override = default;

    std::unique_ptr<DSP> create (std::vector<float> weights, double expected_sample_rate) override;

    int in_channels = 1;
    std::vector<LayerArrayParams> layer_array_params;
    float head_scale = 1.0f;
    bool with_head = false;
    std::optional<HeadParams> head_params;
    std::unique_ptr<DSP> condition_dsp;
};

/** Reads one entry of "layers"; failures name the entry by its index. */
LayerArrayParams parse_layer_array_json (const nlohmann::json& layer, size_t index);

/** Reads the config of a plain WaveNet. */
WaveNetConfig parse_config_json (const nlohmann::json& config, double expected_sample_rate);
} // namespace nam::wavenet
