#pragma once

#include "nam/model.h"
#include "nam/wavenet_layer.h"

#include <memory>
#include <optional>
#include <vector>

namespace nam::wavenet
{
/** One layer array: a stack of residual layers sharing their settings, with its own head convolution. */
class LayerArrayParams
{
public:
    LayerArrayParams (int input_size, int condition_size, int head_size, int head_dilation, int head_kernel_size,
                      int channels, int bottleneck, std::vector<int> kernel_sizes, std::vector<int> dilations,
                      std::vector<activations::ActivationConfig> activation_configs,
                      std::vector<GatingMode> gating_modes, bool head_bias, int groups_input,
                      int groups_input_mixin, Layer1x1Params layer1x1, Head1x1Params head1x1,
                      std::vector<activations::ActivationConfig> secondary_activation_configs,
                      _FiLMParams conv_pre_film, _FiLMParams conv_post_film, _FiLMParams input_mixin_pre_film,
                      _FiLMParams input_mixin_post_film, _FiLMParams activation_pre_film,
                      _FiLMParams activation_post_film, _FiLMParams layer1x1_post_film,
                      _FiLMParams head1x1_post_film);

    /** The shape of layer i. */
    LayerParams layer_params (size_t i) const;
    /** Rows of every layer's head contribution and of the array's head sum. */
    int head_width() const { return head1x1.active ? head1x1.out_channels : bottleneck; }

    int input_size;
    int condition_size;
    int head_size;
    int head_dilation;
    int head_kernel_size;
    int channels;
    int bottleneck;
    std::vector<int> kernel_sizes;
    std::vector<int> dilations;
    std::vector<activations::ActivationConfig> activation_configs;
    std::vector<GatingMode> gating_modes;
    bool head_bias;
    int groups_input;
    int groups_input_mixin;
    Layer1x1Params layer1x1;
    Head1x1Params head1x1;
    std::vector<activations::ActivationConfig> secondary_activation_configs;
    _FiLMParams conv_pre_film;
    _FiLMParams conv_post_film;
    _FiLMParams input_mixin_pre_film;
    _FiLMParams input_mixin_post_film;
    _FiLMParams activation_pre_film;
    _FiLMParams activation_post_film;
    _FiLMParams layer1x1_post_film;
    _FiLMParams head1x1_post_film;
};

/** The post-stack head: activation then convolution, repeated. */
struct HeadParams
{
    int in_channels = 1;
    int channels = 1;
    int out_channels = 1;
    std::vector<int> kernel_sizes;
    activations::ActivationConfig activation;
};

namespace detail
{
class LayerArray
{
public:
    explicit LayerArray (const LayerArrayParams& params);

    void SetMaxBufferSize (int max_buffer_size);
    void set_weights_ (weights_it& weights);
    long get_weight_count() const;
    /** The weights and the memory of an array of this shape sized for blocks of `frames`. */
    static limits::Footprint footprint (const LayerArrayParams& params, int frames);
    /** Runs the array; the caller has set the first num_frames columns of GetHeadInputs first. Without
        `layer_outputs_wanted` (the last array, whose residual nothing reads) GetLayerOutputs is left as it was. */
    void ProcessInner (const ConstMatrixRef& layer_inputs, const ConstMatrixRef& condition, int num_frames,
                       bool layer_outputs_wanted);

    Eigen::MatrixXf& GetHeadInputs() { return _head_inputs; }
    const Eigen::MatrixXf& GetLayerOutputs() const { return _layer_outputs; }
    const Eigen::MatrixXf& GetHeadOutputs() const { return _head_rechannel.GetOutput(); }
    std::vector<Layer>& GetLayers() { return _layers; }
    Conv1D& GetHeadRechannel() { return _head_rechannel; }
    /** Frames of history the array's convolutions reach back. */
    long GetReceptiveField() const;

private:
    Conv1x1 _rechannel;
    std::vector<Layer> _layers;
    Eigen::MatrixXf _layer_outputs;
    Eigen::MatrixXf _head_inputs;
    Conv1D _head_rechannel;
    int _head_input_size;
};

class Head
{
public:
    explicit Head (const HeadParams& params);

    void SetMaxBufferSize (int max_buffer_size);
    void set_weights_ (weights_it& weights);
    long get_weight_count() const;
    /** The weights and the memory of a head of this shape sized for blocks of `frames`; refuses kernel sizes
        the constructor would refuse, with the same message. */
    static limits::Footprint footprint (const HeadParams& params, int frames);
    /** x has in_channels rows and is changed in place; the result is in GetOutput. */
    void process (Eigen::MatrixXf& x, int num_frames);
    const Eigen::MatrixXf& GetOutput() const { return _convs.back().GetOutput(); }
    std::vector<Conv1D>& GetConvs() { return _convs; }
    int get_in_channels() const { return _in_channels; }

private:
    std::vector<Conv1D> _convs;
    std::vector<std::shared_ptr<activations::Activation>> _activations;
    int _in_channels;
};
} // namespace detail

/**
    The general WaveNet: layer arrays, an optional post-stack head and an optional condition model. Its buffers
    hold at most limits::MAX_BLOCK_FRAMES frames; longer blocks run in pieces of that size.
*/
class WaveNet : public DSP
{
public:
    WaveNet (int in_channels, const std::vector<LayerArrayParams>& layer_array_params, float head_scale,
             bool with_head, std::optional<HeadParams> head_params, std::vector<float> weights,
             std::unique_ptr<DSP> condition_dsp, double expected_sample_rate);
    ~WaveNet() override;

    void prewarm() override;
    void process (float** input, float** output, int num_frames) override;
    int GetPrewarmSamples() override { return _prewarm_samples; }
    void SetPrewarmOnReset (bool prewarm_on_reset) override;
    void SetMaxBufferSize (int max_buffer_size) override;

protected:
    virtual void _process_condition (int num_frames);
    virtual void _set_condition_array (float** input, int num_frames);
    virtual int _get_condition_dim() const { return num_input_channels; }

    void set_weights_ (std::vector<float>& weights);

private:
    void process_piece (float** input, float** output, int num_frames);

    /** Calls visit on every convolution whose history the prewarm settles. */
    template <typename Visitor>
    void forEachConvolution (Visitor&& visit);

    Eigen::MatrixXf _condition_input;
    Eigen::MatrixXf _condition_output;
    std::unique_ptr<DSP> _condition_dsp;
    std::vector<std::vector<float>> _condition_input_buffers;
    std::vector<std::vector<float>> _condition_output_buffers;
    std::vector<float*> _condition_input_ptrs;
    std::vector<float*> _condition_output_ptrs;
    std::vector<detail::LayerArray> _layer_arrays;
    float _head_scale;
    std::unique_ptr<detail::Head> _head;
    Eigen::MatrixXf _head_input;
    int _prewarm_samples = 0;
    int _piece_frames = 0;
};
} // namespace nam::wavenet
