#pragma once

#include "nam/activations.h"
#include "nam/conv1d.h"
#include "nam/conv1x1.h"
#include "nam/conv_film.h"
#include "nam/wavenet_gating.h"
#include "nam/wavenet_plain_layer.h"

#include <memory>

namespace nam::wavenet
{
enum GatingMode : int
{
    NONE = 0,
    GATED = 1,
    BLENDED = 2
};

struct Layer1x1Params
{
    bool active = true;
    int groups = 1;
};

struct Head1x1Params
{
    bool active = false;
    int out_channels = 0;
    int groups = 1;
};

struct _FiLMParams
{
    bool active = false;
    bool shift = false;
    int groups = 1;
};

/** One layer's shape. */
struct LayerParams
{
    int condition_size = 1;
    int channels = 1;
    int bottleneck = 1;
    int kernel_size = 1;
    int dilation = 1;
    activations::ActivationConfig activation;
    GatingMode gating_mode = NONE;
    int groups_input = 1;
    int groups_input_mixin = 1;
    Layer1x1Params layer1x1;
    Head1x1Params head1x1;
    activations::ActivationConfig secondary_activation;
    _FiLMParams conv_pre_film;
    _FiLMParams conv_post_film;
    _FiLMParams input_mixin_pre_film;
    _FiLMParams input_mixin_post_film;
    _FiLMParams activation_pre_film;
    _FiLMParams activation_post_film;
    _FiLMParams layer1x1_post_film;
    _FiLMParams head1x1_post_film;
};

namespace detail
{
/**
    One residual layer: a dilated convolution of the residual signal plus a projection of the condition,
    activated (optionally gated or blended), mapped back to the residual width and to the head.
*/
class Layer
{
public:
    explicit Layer (const LayerParams& params);
    Layer (Layer&&) = default;
    Layer& operator= (Layer&&) = default;

    void SetMaxBufferSize (int max_buffer_size);
    void set_weights_ (weights_it& weights);
    long get_weight_count() const;
    /** The weights and the memory of a layer of this shape sized for blocks of `frames`. */
    static limits::Footprint footprint (const LayerParams& params, int frames);
    /** Runs one block and adds the layer's head contribution into `head_sum`: num_frames columns of the head
        width, side by side. */
    void Process (const ConstMatrixRef& input, const ConstMatrixRef& condition, int num_frames, float* head_sum);

    // A chain of plain layers hands each block on without copies: a layer writes the next one's input straight
    // into that layer's history.
    /** Where the layer before may write this block's input (then run ProcessInSlot), or null if this layer is
        not of the plain shape and takes its input through Process. */
    float* InputSlot (int num_frames) { return _plain ? _conv.InputSlot (num_frames) : nullptr; }
    /** As Process, for a plain layer, with the input already in InputSlot (num_frames) when `in_slot`, and the
        next layer's input written to `next` (another layer's InputSlot) or, if null, to GetOutputNextLayer;
        without `residual_wanted` it is written nowhere, and only the head's share is made. */
    void ProcessPlain (const ConstMatrixRef& input, bool in_slot, const ConstMatrixRef& condition, int num_frames,
                       float* head_sum, float* next, bool residual_wanted);
    bool IsPlain() const { return _plain != nullptr; }

    const Eigen::MatrixXf& GetOutputNextLayer() const { return _output_next_layer; }
    Conv1D& GetConv() { return _conv; }
    const Conv1D& GetConv() const { return _conv; }
    long get_channels() const { return _conv.get_in_channels(); }
    long get_kernel_size() const { return _conv.get_kernel_size(); }
    int get_dilation() const { return _conv.get_dilation(); }

private:
    Conv1D _conv;
    Conv1x1 _input_mixin;
    std::unique_ptr<Conv1x1> _layer1x1;
    std::unique_ptr<Conv1x1> _head1x1;
    Eigen::MatrixXf _z;
    Eigen::MatrixXf _output_next_layer;
    Eigen::MatrixXf _output_head;
    std::shared_ptr<activations::Activation> _activation;
    GatingMode _gating_mode;
    int _bottleneck;
    bool _head_from_z;
    std::unique_ptr<gating_activations::GatingActivation> _gating_activation;
    std::unique_ptr<gating_activations::BlendingActivation> _blending_activation;
    std::unique_ptr<FiLM> _conv_pre_film;
    std::unique_ptr<FiLM> _conv_post_film;
    std::unique_ptr<FiLM> _input_mixin_pre_film;
    std::unique_ptr<FiLM> _input_mixin_post_film;
    std::unique_ptr<FiLM> _activation_pre_film;
    std::unique_ptr<FiLM> _activation_post_film;
    std::unique_ptr<FiLM> _layer1x1_post_film;
    std::unique_ptr<FiLM> _head1x1_post_film;
    // The fused pass of the common plain shape, or null for any other.
    PlainLayerKernel _plain = nullptr;

    void processGeneral (const ConstMatrixRef& input, const ConstMatrixRef& condition, int num_frames);
    /** The head contribution; only its first num_frames columns of the last block are meaningful. */
    const Eigen::MatrixXf& outputHead() const { return _head_from_z ? _z : _output_head; }
};
} // namespace detail
} // namespace nam::wavenet
