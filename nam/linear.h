#pragma once

#include "nam/buffer.h"
#include "nam/registry.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace nam
{
enum class LinearImplementation : int
{
    Auto = 0,
    Direct = 1,
    PartitionedFFT = 2
};

/** Per receptive-field row: largest receptive field, implementation for Auto, head length, largest partition. */
extern const int _LINEAR_FFT_DISPATCH[7][4];

/** The dispatch row of a receptive field: the first whose largest receptive field is at least it. */
const int* linear_dispatch_row (int receptive_field);

class PartitionedConvolution;

/**
    FIR filters plus optional output biases: the "Linear" architecture and the model of a .wav impulse response.
    Runs at any rate by resampling its responses on Reset; long responses use a zero-latency partitioned FFT.
*/
class Linear : public Buffer
{
public:
    Linear (int in_channels, int out_channels, int receptive_field, bool bias, const std::vector<float>& weights,
            double expected_sample_rate, LinearImplementation implementation);
    ~Linear() override;

    void process (float** input, float** output, int num_frames) override;
    bool SupportsArbitrarySampleRate() override;
    void Reset (double sample_rate, int max_buffer_size) override;
    void SetMaxBufferSize (int max_buffer_size) override;

    LinearImplementation GetActiveImplementation() const { return active_implementation; }
    int GetReceptiveField() const { return receptive_field; }
    /** The responses as the file gives them, at the rate they were made at. */
    const std::vector<std::vector<float>>& GetTrainedImpulseResponses() const { return trained_impulse_responses; }
    /** Each output's constant offset (zeros without a bias). */
    const std::vector<float>& GetBias() const { return bias; }
    /** The responses in use, at the processing rate. */
    const std::vector<std::vector<float>>& GetImpulseResponses() const { return impulse_responses; }
    /** The FFT path's state; null while the direct path is in use. */
    const PartitionedConvolution* GetFFTState() const { return fft_state.get(); }

protected:
    void _configure_weights();
    void _configure_fft_state();
    void _process_direct (float** input, float** output, int num_frames);
    void _process_fft (float** input, float** output, int num_frames);

    int lane_count() const { return std::max (num_input_channels, num_output_channels); }
    int lane_input (int lane) const { return num_input_channels == 1 ? 0 : lane; }
    int lane_response (int lane) const { return impulse_responses.size() == 1 ? 0 : lane; }
    int lane_output (int lane) const { return num_output_channels == 1 ? 0 : lane; }

    std::vector<std::vector<float>> direct_weights;
    std::vector<float> bias;
    std::vector<std::vector<float>> trained_impulse_responses;
    std::vector<std::vector<float>> impulse_responses;
    LinearImplementation implementation;
    LinearImplementation active_implementation = LinearImplementation::Direct;
    std::unique_ptr<PartitionedConvolution> fft_state;

private:
    void choose_implementation();
};

namespace linear
{
class LinearConfig : public ModelConfig
{
public:
    std::unique_ptr<DSP> create (std::vector<float> weights, double expected_sample_rate) override;

    int receptive_field = 0;
    bool bias = false;
    int in_channels = 1;
    int out_channels = 1;
    LinearImplementation implementation = LinearImplementation::Auto;
};

LinearConfig parse_config_json (const nlohmann::json& config);
LinearImplementation parse_implementation (const std::string& text);
std::unique_ptr<ModelConfig> create_config (const nlohmann::json& config, double sample_rate);
} // namespace linear
} // namespace nam
