#pragma once

#include "nam/activations.h"
#include "nam/buffer.h"
#include "nam/conv1d.h"
#include "nam/registry.h"

#include <Eigen/Dense>
#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace nam::convnet
{
/** Inference-time batch normalisation folded into one scale and one offset per channel. */
class BatchNorm
{
public:
    BatchNorm() = default;
    /** Reads dim running means, dim running variances, dim weights, dim biases and one eps. */
    BatchNorm (int dim, weights_it& weights);
    /** x = x * scale + offset on the columns i_start .. i_end - 1. */
    void process_ (Eigen::MatrixXf& x, long i_start, long i_end) const;

private:
    Eigen::VectorXf scale;
    Eigen::VectorXf offset;
};

/** One dilated two-tap convolution, optionally batch-normalised, then the activation. */
class ConvNetBlock
{
public:
    void set_weights_ (int in_channels, int out_channels, int dilation, bool batchnorm,
                       const activations::ActivationConfig& activation, int groups, weights_it& weights);
    void SetMaxBufferSize (int max_buffer_size);
    /** Computes the first num_frames columns of `output` from the first num_frames columns of `input`. */
    void Process (const ConstMatrixRef& input, int num_frames);
    long get_out_channels() const { return convolution.get_out_channels(); }

    Eigen::MatrixXf output;

private:
    Conv1D convolution;
    BatchNorm norm;
    bool use_norm = false;
    std::shared_ptr<activations::Activation> block_activation;
};

/** The linear output layer: out_channels x channels weights and one bias per output. */
class _Head
{
public:
    _Head() = default;
    _Head (int in_channels, int out_channels, weights_it& weights);
    /** output (first i_end - i_start columns) = weight * input columns i_start .. i_end - 1, plus the bias. */
    void process_ (const ConstMatrixRef& input, Eigen::MatrixXf& output, long i_start, long i_end) const;

private:
    Eigen::MatrixXf weight;
    Eigen::VectorXf bias;
};

/**
    The "ConvNet" architecture: dilated causal two-tap convolution blocks with a linear head. Every convolution
    keeps its own past, so the input history only ever serves the current block; everything `process` touches is
    sized by SetMaxBufferSize.
*/
class ConvNet : public Buffer
{
public:
    ConvNet (int in_channels, int out_channels, int channels, const std::vector<int>& dilations, bool batchnorm,
             const activations::ActivationConfig& activation, std::vector<float>& weights,
             double expected_sample_rate, int groups);
    ~ConvNet() override;

    void process (float** input, float** output, int num_frames) override;
    /** One frame plus every dilation: enough silence for each block's two taps to settle. */
    int GetPrewarmSamples() override { return prewarm_samples; }
    /** Sizes the histories, the blocks and the head for blocks of up to max_buffer_size frames (longer ones than
        limits::MAX_BLOCK_FRAMES run in pieces of that size); clears the past. */
    void SetMaxBufferSize (int max_buffer_size) override;

    int GetReceptiveField() const { return receptive_field; }

    /** Weights the layout needs; in double so that sizes from a broken file cannot overflow. */
    static double weight_count (int in_channels, int out_channels, int channels, const std::vector<int>& dilations,
                                bool batchnorm, int groups);

private:
    void process_piece (float** input, float** output, int num_frames);

    std::vector<ConvNetBlock> blocks;
    Eigen::MatrixXf block_input;
    _Head head;
    Eigen::MatrixXf head_output;
    int prewarm_samples = 0;
    int piece_frames = 0;
};

class ConvNetConfig : public ModelConfig
{
public:
    std::unique_ptr<DSP> create (std::vector<float> weights, double expected_sample_rate) override;

    int channels = 0;
    std::vector<int> dilations;
    bool batchnorm = false;
    activations::ActivationConfig activation;
    int groups = 1;
    int in_channels = 1;
    int out_channels = 1;
};

ConvNetConfig parse_config_json (const nlohmann::json& config);
std::unique_ptr<ModelConfig> create_config (const nlohmann::json& config, double sample_rate);
} // namespace nam::convnet
