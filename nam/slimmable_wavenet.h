#pragma once

#include "nam/model.h"
#include "nam/registry.h"
#include "nam/slimmable.h"
#include "nam/wavenet.h"

#include <nlohmann/json.hpp>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace nam::slimmable_wavenet
{
/** A WaveNet "config" with a slimming method; create builds the full-size model. */
class SlimmableWavenetConfig : public ModelConfig
{
public:
    explicit SlimmableWavenetConfig (nlohmann::json config_) : config (std::move (config_)) {}
    std::unique_ptr<DSP> create (std::vector<float> weights, double sample_rate) override;

    nlohmann::json config;
};

/** Reached only through the WaveNet dispatch. */
std::unique_ptr<ModelConfig> create_config (const nlohmann::json& config, double sample_rate);

/**
    A WaveNet whose layer arrays may run with fewer channels. Smaller networks are cut from the full weights and
    built on the thread that asks for the size; the audio thread takes a finished, reset network over at the start
    of its next block. The network it replaces is parked and released by the next caller, never on the audio
    thread, and the hand-over uses plain lock-free pointer exchanges.
*/
class SlimmableWavenet : public DSP, public SlimmableModel
{
public:
    struct StagedSlimModel
    {
        std::unique_ptr<DSP> model;
        std::vector<int> channels;
    };

    SlimmableWavenet (std::vector<wavenet::LayerArrayParams> layer_array_params,
                      std::vector<std::vector<int>> per_array_allowed_channels, int in_channels, float head_scale,
                      bool with_head, nlohmann::json condition_dsp_config, std::vector<float> weights,
                      double expected_sample_rate);
    ~SlimmableWavenet() override;

    void prewarm() override;
    void process (float** input, float** output, int num_frames) override;
    int GetPrewarmSamples() override { return 0; }
    void Reset (double sample_rate, int max_buffer_size) override;
    void SetPrewarmOnReset (bool prewarm) override;

    void SetSlimmableSize (double size) override;
    std::vector<double> GetSlimmableSizeBreakpoints() const override;

private:
    std::vector<int> _get_channels_for_slimmable_size (double size) const;
    std::unique_ptr<DSP> _create_wavenet_for_channels (const std::vector<int>& channels);
    void _rebuild_model (const std::vector<int>& channels);
    void _stage_rebuild_model (const std::vector<int>& channels);
    void _pending_store_release (std::unique_ptr<StagedSlimModel> staged);
    void _pending_clear_release();
    /** Frees the network the audio thread last replaced (caller side only). */
    void collectRetired();
    std::vector<float> cutWeights (const std::vector<int>& channels) const;

    std::vector<wavenet::LayerArrayParams> layer_array_params;
    std::vector<std::vector<int>> per_array_allowed_channels;
    int in_channels;
    float head_scale;
    bool with_head;
    nlohmann::json condition_dsp_config;
    std::vector<float> weights;

    // Audio thread side (and the constructor): the running network and its channel counts.
    std::unique_ptr<DSP> active_model;
    std::vector<int> current_channels;

    // Hand-over: the caller publishes `pending`; the audio thread takes it and parks what it replaced in a
    // `retired` slot, which only callers free.
    std::atomic<StagedSlimModel*> pending { nullptr };
    std::array<std::atomic<StagedSlimModel*>, 2> retired {};

    // Caller side, under callerMutex: what the callers know of the running and the published networks.
    std::mutex callerMutex;
    std::vector<int> callerActiveChannels;
    std::vector<int> callerStagedChannels;
    bool callerHasStaged = false;
    // The owner's rate and largest block, which every network built later is reset to.
    int reset_max_buffer_size = 0;
    double reset_sample_rate = 0.0;
};
} // namespace nam::slimmable_wavenet
