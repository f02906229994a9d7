#pragma once

#include "nam/model.h"
#include "nam/registry.h"
#include "nam/validation.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nam
{
/** What the build step hands to `create_dsp` besides the configuration and the weights. */
struct ModelMetadata
{
    std::string version;
    double sample_rate = -1.0;
    std::optional<double> loudness;
    std::optional<double> input_level;
    std::optional<double> output_level;
};

/** Loads a .nam model file. */
std::unique_ptr<DSP> get_dsp (const std::filesystem::path& path, DspLoadOptions options = {});
/** The same, leaving the file's content, weights included, in `data`. */
std::unique_ptr<DSP> get_dsp (const std::filesystem::path& path, dspData& data, DspLoadOptions options = {});
/** An impulse response as the data of a Linear model of one input and `channels` outputs, for `get_dsp`: the
    samples channel after channel, at `sample_rate`. The engine reads no audio file: its host reads one. */
dspData impulse_response_data (std::vector<float> samples, int channels, double sample_rate);
/** Builds a model from a JSON object shaped like a model file (used for nested models). */
std::unique_ptr<DSP> get_dsp (const nlohmann::json& model, DspLoadOptions options = {});
std::unique_ptr<DSP> get_dsp (const nlohmann::json& model, dspData& data, DspLoadOptions options = {});
/** Builds from already filled data; takes its weights out. */
std::unique_ptr<DSP> get_dsp (dspData& data, DspLoadOptions options = {});

/** Creates the model from a parsed configuration and writes the calibration values into it. */
std::unique_ptr<DSP> create_dsp (std::unique_ptr<ModelConfig> config, std::vector<float> weights,
                                 const ModelMetadata& metadata);
} // namespace nam
