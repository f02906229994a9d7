#pragma once

#include "nam/conv1x1.h"
#include "nam/conv_ring_buffer.h"
#include "nam/limits.h"

#include <vector>

namespace nam
{
/**
    A causal, dilated, optionally grouped 1-D convolution that keeps its own input history across blocks.
    Output frame t is the sum over taps k of W_k x(t - (K - 1 - k) dilation), plus the bias.
*/
class Conv1D
{
public:
    Conv1D() = default;
    Conv1D (int in_channels, int out_channels, int kernel_size, int bias, int dilation, int groups);

    void set_size_ (int in_channels, int out_channels, int kernel_size, bool bias, int dilation, int groups);
    void set_weights_ (weights_it& weights);
    void set_size_and_weights_ (int in_channels, int out_channels, int kernel_size, int dilation, bool bias,
                                int groups, weights_it& weights);
    /** Number of values set_weights_ consumes. */
    long get_weight_count() const;
    /** The weights and the memory of a convolution of this shape sized for blocks of `frames`; refuses a shape
        the constructor would refuse, with the same message. */
    static limits::Footprint footprint (int in_channels, int out_channels, int kernel_size, bool bias, int dilation,
                                        int groups, int frames);

    /** Sizes the output and the history for blocks of up to max_buffer_size frames; clears the history. */
    void SetMaxBufferSize (int max_buffer_size);
    void Process (const ConstMatrixRef& input, int num_frames);

    // The pieces of Process, for a caller that fuses the convolution into a larger pass: push the block's
    // input, read each tap's frames (columns of get_in_channels() floats, side by side), advance past it.
    void PushInput (const ConstMatrixRef& input, int num_frames) { _input_buffer.Write (input, num_frames); }
    /** Where a producer may write the block's input itself in place of PushInput. */
    float* InputSlot (int num_frames) { return _input_buffer.WriteSlot (num_frames); }
    const float* TapInput (long tap, int num_frames) const
    {
        return _input_buffer.Read (num_frames, (get_kernel_size() - 1 - tap) * _dilation).data();
    }
    void AdvanceInput (int num_frames) { _input_buffer.Advance (num_frames); }
    /** Tap k's weights, out x in, column-major; dense (not depthwise) convolutions only. */
    const float* TapWeights (long tap) const { return _weight[(size_t) tap].data(); }
    /** The bias, or null without one. */
    const float* BiasData() const { return _bias.size() > 0 ? _bias.data() : nullptr; }
    bool IsDepthwise() const { return _is_depthwise; }
    int GetGroups() const { return _num_groups; }

    Eigen::MatrixXf& GetOutput() { return _output; }
    const Eigen::MatrixXf& GetOutput() const { return _output; }
    long get_kernel_size() const { return _is_depthwise ? (long) _depthwise_weight.size() : (long) _weight.size(); }
    long get_in_channels() const;
    long get_out_channels() const;
    int get_dilation() const { return _dilation; }

    /** Records the settled input frame after a run on silence. */
    void CacheStateAsPrewarmed();
    /** Recreates the settled state from the recorded frame; the caller checks HasPrewarmCache first. */
    void PrewarmFromCache();
    bool HasPrewarmCache() const { return _has_prewarm_sample; }

private:
    std::vector<Eigen::MatrixXf> _weight;
    std::vector<Eigen::VectorXf> _depthwise_weight;
    bool _is_depthwise = false;
    int _channels = 0;
    Eigen::VectorXf _bias;
    int _dilation = 1;
    int _num_groups = 1;
    RingBuffer _input_buffer;
    Eigen::VectorXf _prewarm_sample;
    bool _has_prewarm_sample = false;
    Eigen::MatrixXf _output;
    int _max_buffer_size = 0;
    int _in_channels = 0;
    int _out_channels = 0;
};
} // namespace nam
