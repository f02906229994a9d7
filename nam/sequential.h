#pragma once

#include "nam/model.h"
#include "nam/registry.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace nam::sequential
{
/**
    The "Sequential" architecture: complete models chained so that each one's output feeds the next. To its owner
    the chain is one model with the first model's inputs, the last model's outputs and one warm-up.
*/
class SequentialModel : public DSP
{
public:
    SequentialModel (std::vector<std::unique_ptr<DSP>> models, double expected_sample_rate);
    ~SequentialModel() override;

    void process (float** input, float** output, int num_frames) override;
    /** The inner models' warm-up lengths summed, saturating at the largest int. */
    int GetPrewarmSamples() override;
    /** Resets every inner model without its own warm-up, then warms the chain up once as a whole. */
    void Reset (double sample_rate, int max_buffer_size) override;
    void SetPrewarmOnReset (bool prewarm) override;
    /** Sizes the buffers between the inner models; the only place the chain allocates. */
    void SetMaxBufferSize (int max_buffer_size) override;

    const std::vector<std::unique_ptr<DSP>>& get_models() const { return models; }

private:
    struct ChainShape
    {
        int inputs;
        int outputs;
        double sample_rate;
    };
    static ChainShape chain_shape (const std::vector<std::unique_ptr<DSP>>& models, double expected_sample_rate);
    SequentialModel (std::vector<std::unique_ptr<DSP>>&& models, ChainShape shape);

    std::vector<std::unique_ptr<DSP>> models;
    std::vector<std::vector<std::vector<float>>> junction_buffers;
    std::vector<std::vector<float*>> junction_pointers;
};

class SequentialConfig : public ModelConfig
{
public:
    explicit SequentialConfig (nlohmann::json configToKeep) : config (std::move (configToKeep)) {}
    /** Checks the configuration and builds the inner models in order. */
    std::unique_ptr<DSP> create (std::vector<float> weights, double sample_rate) override;

    nlohmann::json config;
};

std::unique_ptr<ModelConfig> create_config (const nlohmann::json& config, double sample_rate);
} // namespace nam::sequential
