#include "nam/container.h"

#include "nam/get_dsp.h"

#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace nam::container
{
ContainerModel::ContainerModel (std::vector<Submodel> models, double expected_sample_rate)
    : DSP (1, 1, expected_sample_rate), submodels (std::move (models))
{
    if (submodels.empty())
        throw std::runtime_error ("ContainerModel: no submodels provided");
    for (size_t i = 1; i < submodels.size(); ++i)
        if (submodels[i - 1].max_value >= submodels[i].max_value)
            throw std::runtime_error ("ContainerModel: submodels must be sorted by ascending max_value");
    if (submodels.back().max_value < 1.0)
        throw std::runtime_error ("ContainerModel: last submodel max_value must be >= 1.0");

    // The container promises its owner one input and one output; a wider submodel would write past the
    // owner's buffers, so it is refused here.
    for (size_t i = 0; i < submodels.size(); ++i)
    {
        const auto& model = submodels[i].model;
        if (model == nullptr || model->GetInputChannelCount() != 1 || model->GetOutputChannelCount() != 1)
            throw std::runtime_error ("ContainerModel: submodel " + std::to_string (i)
                                      + " must have 1 input and 1 output channel");
    }

    if (expected_sample_rate != -1.0)
        for (const auto& submodel : submodels)
        {
            const double rate = submodel.model->GetExpectedSampleRate();
            if (rate != expected_sample_rate && rate != -1.0)
            {
                std::ostringstream text;
                text << "ContainerModel: submodel sample rate mismatch (expected " << expected_sample_rate
                     << ", got " << rate << ")";
                throw std::runtime_error (text.str());
            }
        }

    active_index.store (submodels.size() - 1);
}

ContainerModel::~ContainerModel()
{
    while (! submodels.empty())
        submodels.pop_back();
}

size_t ContainerModel::index_for_size (double size) const
{
    for (size_t i = 0; i < submodels.size(); ++i)
        if (submodels[i].max_value > size)
            return i;
    return submodels.size() - 1;
}

void ContainerModel::process (float** input, float** output, int num_frames)
{
    // Publish the submodel before running it, then confirm it is still the active one: a switch that made
    // another submodel active meanwhile may already be resetting this one, so take the newer choice instead.
    size_t index = active_index.load();
    for (;;)
    {
        in_use_index.store (index);
        const size_t confirmed = active_index.load();
        if (confirmed == index)
            break;
        index = confirmed;
    }
    submodels[index].model->process (input, output, num_frames);
    in_use_index.store (kNoSubmodel, std::memory_order_release);
}

void ContainerModel::prewarm() { submodels[active_index.load()].model->prewarm(); }

int ContainerModel::GetPrewarmSamples() { return submodels[active_index.load()].model->GetPrewarmSamples(); }

void ContainerModel::SetPrewarmOnReset (bool prewarm)
{
    DSP::SetPrewarmOnReset (prewarm);
    for (auto& submodel : submodels)
        submodel.model->SetPrewarmOnReset (prewarm);
}

void ContainerModel::Reset (double sample_rate, int maxBufferSize)
{
    const std::lock_guard<std::mutex> lock (switch_mutex);
    external_sample_rate = sample_rate;
    has_external_sample_rate = true;
    SetMaxBufferSize (maxBufferSize);
    submodels[active_index.load()].model->Reset (sample_rate, maxBufferSize);
}

void ContainerModel::SetSlimmableSize (double size)
{
    const size_t index = index_for_size (size);
    if (index == active_index.load())
        return;

    const std::lock_guard<std::mutex> lock (switch_mutex);
    if (index == active_index.load())
        return;

    // A switch A -> B -> A can come while one `process` call is still inside A. The chosen submodel is not the
    // active one, so the audio thread can only be inside it from a call that began before the last switch;
    // wait for that call to leave it before resetting it. The audio thread itself never waits.
    while (in_use_index.load() == index)
        std::this_thread::yield();

    auto& chosen = *submodels[index].model;
    chosen.Reset (has_external_sample_rate ? external_sample_rate : expected_sample_rate, max_buffer_size);
    active_index.store (index);
}

std::vector<double> ContainerModel::GetSlimmableSizeBreakpoints() const
{
    std::vector<double> breakpoints;
    for (size_t i = 0; i + 1 < submodels.size(); ++i)
        breakpoints.push_back (submodels[i].max_value);
    return breakpoints;
}

std::unique_ptr<DSP> ContainerConfig::create (std::vector<float>, double sample_rate)
{
    auto& elements = config["submodels"];
    if (! elements.is_array() || elements.empty())
        throw std::runtime_error ("SlimmableContainer: 'submodels' must be a non-empty array");

    std::vector<Submodel> submodels;
    for (const auto& element : elements)
    {
        const double maxValue = element.at ("max_value").get<double>();
        submodels.push_back ({ maxValue, get_dsp (element.at ("model"), DspLoadOptions {}) });
    }
    return std::make_unique<ContainerModel> (std::move (submodels), sample_rate);
}

std::unique_ptr<ModelConfig> create_config (const nlohmann::json& config, double)
{
    return std::make_unique<ContainerConfig> (config);
}

static ConfigParserHelper _register_SlimmableContainer ("SlimmableContainer", create_config);
} // namespace nam::container
