/*
 * Runs several complete models as one, each feeding the next through buffers the chain owns.
 * Loading goes from create_config, which keeps the JSON, to SequentialConfig::create, which builds
 * the child models in order and hands them to the constructor, where rates and channel counts are
 * checked. SetMaxBufferSize sizes the buffers between models and must have run with a large enough
 * size, normally through Reset, before process gets any frames.
 */
#include "nam/sequential.h"

#include "nam/get_dsp.h"

#include <algorithm>
#include <climits>
#include <sstream>
#include <stdexcept>
#include <string>

namespace nam::sequential
{
namespace
{
std::string rate_mismatch (double expected, double got)
{
    std::ostringstream text;
    text << "SequentialModel: submodel sample rate mismatch (expected " << expected << ", got " << got << ")";
    return text.str();
}
} // namespace

SequentialModel::ChainShape SequentialModel::chain_shape (const std::vector<std::unique_ptr<DSP>>& models,
                                                          double expected_sample_rate)
{
    // Checked before the chain has members, so the front and back calls below, and the size minus
    // one in SetMaxBufferSize, can rely on a non-empty list without null entries.
    if (models.empty())
        throw std::runtime_error ("Sequential: 'models' must be a non-empty array");
    for (const auto& model : models)
        if (model == nullptr)
            throw std::runtime_error ("SequentialModel: null model provided");

    // The first inner model that knows its rate decides the chain's rate when the file gives none.
    double rate = expected_sample_rate;
    for (const auto& model : models)
    {
        // A rate of -1 means unknown and never conflicts. With no rate from the file and models
        // reporting -1, 48000 and 44100, the second sets the rate to 48000 and the third throws.
        const double modelRate = model->GetExpectedSampleRate();
        if (modelRate == -1.0)
            continue;
        if (rate == -1.0)
            rate = modelRate;
        else if (modelRate != rate)
            throw std::runtime_error (rate_mismatch (rate, modelRate));
    }
    return { models.front()->GetInputChannelCount(), models.back()->GetOutputChannelCount(), rate };
}

// std::move only casts here: the private constructor takes a reference, so chain_shape still reads
// the full list whichever argument is evaluated first. The list is moved out later, in the member
// initialiser.
SequentialModel::SequentialModel (std::vector<std::unique_ptr<DSP>> innerModels, double expected_sample_rate)
    : SequentialModel (std::move (innerModels), chain_shape (innerModels, expected_sample_rate))
{
}

SequentialModel::SequentialModel (std::vector<std::unique_ptr<DSP>>&& innerModels, ChainShape shape)
    : DSP (shape.inputs, shape.outputs, shape.sample_rate), models (std::move (innerModels))
{
    for (size_t i = 1; i < models.size(); ++i)
    {
        const int outputs = models[i - 1]->GetOutputChannelCount();
        const int inputs = models[i]->GetInputChannelCount();
        if (outputs != inputs)
            throw std::runtime_error ("SequentialModel: channel mismatch between submodels " + std::to_string (i - 1)
                                      + " and " + std::to_string (i) + " (" + std::to_string (outputs)
                                      + " output channels versus " + std::to_string (inputs) + " input channels)");
    }
    // Empty junctions from the start, so even a zero-frame call before the first Reset stays inside them.
    SequentialModel::SetMaxBufferSize (0);
}

SequentialModel::~SequentialModel()
{
    // Pointers go before the buffers they point into, and the models go last to first, an order
    // the vector's own destructor does not promise.
    junction_pointers.clear();
    junction_buffers.clear();
    while (! models.empty())
        models.pop_back();
}

void SequentialModel::SetMaxBufferSize (int maxBufferSize)
{
    DSP::SetMaxBufferSize (maxBufferSize);
    const size_t junctions = models.size() - 1;
    junction_buffers.resize (junctions);
    junction_pointers.resize (junctions);
    for (size_t i = 0; i < junctions; ++i)
    {
        const auto channels = static_cast<size_t> (models[i]->GetOutputChannelCount());
        junction_buffers[i].resize (channels);
        junction_pointers[i].resize (channels);
        for (size_t c = 0; c < channels; ++c)
        {
            // Resizing may move the samples, so the pointer is taken again after every resize. A
            // negative size counts as zero.
            junction_buffers[i][c].resize (static_cast<size_t> (std::max (maxBufferSize, 0)), 0.0f);
            junction_pointers[i][c] = junction_buffers[i][c].data();
        }
    }
}

void SequentialModel::process (float** input, float** output, int num_frames)
{
    if (num_frames < 0)
        throw std::runtime_error ("SequentialModel: num_frames cannot be negative");
    // The junction buffers are sized for the maximum block, so a longer one would run past their
    // ends.
    if (num_frames > max_buffer_size)
        throw std::runtime_error ("SequentialModel: num_frames exceeds the maximum buffer size provided to Reset");

    float** in = input;
    for (size_t i = 0; i < models.size(); ++i)
    {
        // Model i writes junction i and model i + 1 reads it, so three models use two junctions.
        // The last writes straight to the caller's output.
        float** out = i + 1 == models.size() ? output : junction_pointers[i].data();
        models[i]->process (in, out, num_frames);
        in = out;
    }
}

int SequentialModel::GetPrewarmSamples()
{
    int total = 0;
    for (const auto& model : models)
    {
        const int samples = model->GetPrewarmSamples();
        // Compared by subtraction, because adding first could overflow: with total at INT_MAX -
        // 10, a model asking for 11 gives INT_MAX and one asking for 10 still fits.
        if (samples > INT_MAX - total)
            return INT_MAX;
        total += samples;
    }
    return total;
}

void SequentialModel::SetPrewarmOnReset (bool prewarm)
{
    DSP::SetPrewarmOnReset (prewarm);
    for (auto& model : models)
        model->SetPrewarmOnReset (prewarm);
}

void SequentialModel::Reset (double sample_rate, int maxBufferSize)
{
    external_sample_rate = sample_rate;
    has_external_sample_rate = true;
    SetMaxBufferSize (maxBufferSize);

    // The inner models must not warm up one by one: each has to settle on what the models before it make of
    // silence, so the chain warms up once as a whole below.
    std::vector<bool> flags;
    flags.reserve (models.size());
    for (auto& model : models)
    {
        flags.push_back (model->GetPrewarmOnReset());
        model->SetPrewarmOnReset (false);
    }
    // Puts each model's own setting back by index, on success and on failure alike, so an inner
    // Reset that throws does not leave warm-up switched off.
    const auto restoreFlags = [&] {
        for (size_t i = 0; i < models.size(); ++i)
            models[i]->SetPrewarmOnReset (flags[i]);
    };
    try
    {
        for (auto& model : models)
            model->Reset (sample_rate, maxBufferSize);
    }
    catch (...)
    {
        restoreFlags();
        throw;
    }
    restoreFlags();

    if (prewarm_on_reset)
        prewarm();
}

std::unique_ptr<DSP> SequentialConfig::create (std::vector<float> weights, double sample_rate)
{
    if (! weights.empty())
        throw std::runtime_error ("Sequential: top-level weights must be empty; weights belong to the child models");
    if (! config.is_object() || ! config.contains ("models"))
        throw std::runtime_error ("Sequential: config must contain a 'models' array");
    const auto& children = config.at ("models");
    if (! children.is_array() || children.empty())
        throw std::runtime_error ("Sequential: 'models' must be a non-empty array");

    // Owns the children built so far, so they are freed if a later one throws.
    std::vector<std::unique_ptr<DSP>> models;
    for (const auto& child : children)
    {
        const bool complete = child.is_object() && child.contains ("version") && child.contains ("architecture")
                              && child.contains ("config") && child.contains ("weights");
        if (! complete)
            throw std::runtime_error (
                "Sequential: each child must be a complete NAM model with version, architecture, config, and weights");
        models.push_back (get_dsp (child, DspLoadOptions {}));
    }
    return std::make_unique<SequentialModel> (std::move (models), sample_rate);
}

// The rate is ignored here because create receives it again.
std::unique_ptr<ModelConfig> create_config (const nlohmann::json& config, double)
{
    return std::make_unique<SequentialConfig> (config);
}

static ConfigParserHelper _register_Sequential ("Sequential", create_config);
} // namespace nam::sequential
