#pragma once

#include "nam/model.h"
#include "nam/registry.h"
#include "nam/slimmable.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace nam::container
{
/** One entry of a container: a complete model serving sizes below `max_value`. */
struct Submodel
{
    double max_value = 1.0;
    std::unique_ptr<DSP> model;
};

/**
    The "SlimmableContainer" architecture: complete one-in, one-out models of increasing size, of which the
    slimmable size chooses the one that runs. A switch prepares the chosen model on the caller's thread and
    publishes it atomically; the audio thread picks it up at its next `process` and never waits.
*/
class ContainerModel : public DSP, public SlimmableModel
{
public:
    ContainerModel (std::vector<Submodel> submodels, double expected_sample_rate);
    ~ContainerModel() override;

    void prewarm() override;
    void process (float** input, float** output, int num_frames) override;
    int GetPrewarmSamples() override;
    /** Prepares the active submodel and records the rate and block size that later switches reuse. */
    void Reset (double sample_rate, int max_buffer_size) override;
    void SetPrewarmOnReset (bool prewarm) override;

    /** Resets the submodel serving `size` and makes it active; a no-op when it already is. Never called on the
        audio thread; it may wait there for the audio thread to leave the submodel it is about to reset. */
    void SetSlimmableSize (double size) override;
    std::vector<double> GetSlimmableSizeBreakpoints() const override;

    size_t GetActiveIndex() const { return active_index.load(); }
    size_t GetSubmodelCount() const { return submodels.size(); }
    DSP& GetSubmodel (size_t index) { return *submodels[index].model; }

private:
    size_t index_for_size (double size) const;

    static constexpr size_t kNoSubmodel = static_cast<size_t> (-1);

    std::vector<Submodel> submodels;
    std::atomic<size_t> active_index { 0 };
    std::mutex switch_mutex;
    // The submodel the audio thread is inside (kNoSubmodel between calls). The audio thread publishes it before
    // it runs a submodel, so a switch never resets a model that a `process` call is still running.
    std::atomic<size_t> in_use_index { kNoSubmodel };
};

class ContainerConfig : public ModelConfig
{
public:
    explicit ContainerConfig (nlohmann::json configToKeep) : config (std::move (configToKeep)) {}
    /** Builds the submodels in order and returns the container; `weights` is not used. */
    std::unique_ptr<DSP> create (std::vector<float> weights, double sample_rate) override;

    nlohmann::json config;
};

std::unique_ptr<ModelConfig> create_config (const nlohmann::json& config, double sample_rate);
} // namespace nam::container
