/*
 * Turns a model file, a JSON object or already filled dspData into a DSP. The path and JSON
 * overloads fill a dspData and pass it on to the dspData overload, which opens the budget, puts
 * the stop question in force and applies the prewarm choice. The registry then parses the
 * configuration for the named architecture, and create_dsp builds the model from it and the
 * weights and writes the calibration values into it.
 */
#include "nam/get_dsp.h"

#include <algorithm>
#include <stdexcept>

namespace nam
{
namespace
{
using json = nlohmann::json;

// A missing key, a null or metadata that is no object gives nullopt, and create_dsp then calls no
// setter for that value. A value of the wrong type, such as a string, makes get throw.
std::optional<double> metadata_number (const json& metadata, const char* key)
{
    if (! metadata.is_object() || ! metadata.contains (key) || metadata.at (key).is_null())
        return std::nullopt;
    return metadata.at (key).get<double>();
}

std::unique_ptr<DSP> get_dsp_with_current_prewarm_default (dspData& data)
{
    verify_config_version (data.version);

    ModelMetadata metadata;
    metadata.version = data.version;
    metadata.sample_rate = data.expected_sample_rate;
    if (! data.metadata.is_null())
    {
        metadata.loudness = metadata_number (data.metadata, "loudness");
        metadata.input_level = metadata_number (data.metadata, "input_level_dbu");
        metadata.output_level = metadata_number (data.metadata, "output_level_dbu");
    }

    // Parsing comes before the weights are moved out, so a configuration that throws here leaves
    // data complete.
    auto config = ConfigParserRegistry::instance().parse (data.architecture, data.config, data.expected_sample_rate);
    auto weights = std::move (data.weights);
    // A moved-from vector has no specified content; clearing it makes sure the caller sees empty
    // weights.
    data.weights.clear();
    return create_dsp (std::move (config), std::move (weights), metadata);
}

void read_model (const std::filesystem::path& path, dspData& data, const DspLoadOptions& options)
{
    const StopQuestion::InForce asks ([&options] { return options.stop.stopRequested(); });
    read_nam_file (path, data, StopQuestion::inForce());
    // A stop asked for during the last stretch of reading is caught here, before the build starts.
    StopQuestion::inForce().throwIfStopRequested();
}
} // namespace

dspData impulse_response_data (std::vector<float> samples, int channels, double sample_rate)
{
    dspData response;
    response.version = LATEST_FULLY_SUPPORTED_NAM_FILE_VERSION;
    response.architecture = "Linear";
    response.config = json::object();
    // Taps per channel, taken before samples is moved below: 96000 samples in 2 channels give
    // 48000. The max keeps a channel count of 0 from dividing by zero; Linear's constructor
    // refuses that count later. A remainder is dropped, so 7 samples in 2 channels declare 3 taps,
    // and the constructor throws because it expects 6 weights.
    response.config["receptive_field"] = static_cast<unsigned long long> (samples.size() / static_cast<size_t> (std::max (channels, 1)));
    response.config["bias"] = false;
    response.config["in_channels"] = 1;
    response.config["out_channels"] = channels;
    response.metadata = nullptr;
    response.weights = std::move (samples);
    response.expected_sample_rate = sample_rate;
    return response;
}

std::unique_ptr<DSP> get_dsp (const std::filesystem::path& path, DspLoadOptions options)
{
    dspData data;
    read_model (path, data, options);
    return get_dsp (data, options);
}

std::unique_ptr<DSP> get_dsp (const std::filesystem::path& path, dspData& data, DspLoadOptions options)
{
    read_model (path, data, options);
    // The dspData overload empties the weights it is given, so the build works on a copy and the
    // caller's data keeps them.
    dspData copy = data;
    return get_dsp (copy, options);
}

std::unique_ptr<DSP> get_dsp (const json& model, DspLoadOptions options)
{
    // Nested models come through here: their weights are not copied a second time.
    dspData data;
    populate_dsp_data (model, data);
    return get_dsp (data, options);
}

std::unique_ptr<DSP> get_dsp (const json& model, dspData& data, DspLoadOptions options)
{
    populate_dsp_data (model, data);
    dspData copy = data;
    return get_dsp (copy, options);
}

std::unique_ptr<DSP> get_dsp (dspData& data, DspLoadOptions options)
{
    // Nested models (condition, chained and contained ones) load through here too and share the file's budget.
    const limits::ScopedModelBudget budget;
    // The model's own constructors ask too, between the pieces of their long stages.
    const StopQuestion::InForce asks ([&options] { return options.stop.stopRequested(); });
    StopQuestion::inForce().throwIfStopRequested();
    if (! options.prewarm_on_reset.has_value())
        return get_dsp_with_current_prewarm_default (data);

    // The chosen value is the default just while the model is built. The guard has to outlive the
    // build, and its previous() gives the returned model the default that held before.
    const ScopedPrewarmOnResetDefault guard (*options.prewarm_on_reset);
    auto model = get_dsp_with_current_prewarm_default (data);
    if (model != nullptr)
        model->SetPrewarmOnReset (guard.previous());
    return model;
}

std::unique_ptr<DSP> create_dsp (std::unique_ptr<ModelConfig> config, std::vector<float> weights,
                                 const ModelMetadata& metadata)
{
    // The configuration is destroyed when this function returns, so a model must not keep
    // references into it.
    auto model = config->create (std::move (weights), metadata.sample_rate);
    if (model == nullptr)
        throw std::runtime_error ("Model configuration for version " + metadata.version + " created no model.");
    if (metadata.loudness.has_value())
        model->SetLoudness (*metadata.loudness);
    if (metadata.input_level.has_value())
        model->SetInputLevel (*metadata.input_level);
    if (metadata.output_level.has_value())
        model->SetOutputLevel (*metadata.output_level);
    return model;
}
} // namespace nam
