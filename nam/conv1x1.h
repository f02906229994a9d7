#pragma once

#include "nam/limits.h"

#include <Eigen/Dense>

#include <vector>

namespace nam
{
/** Every architecture consumes its share of the model's flat weight vector through one of these. */
using weights_it = std::vector<float>::const_iterator;

/** Column-major view of the top rows of a taller matrix (or of a whole one). */
using ConstMatrixRef = Eigen::Ref<const Eigen::MatrixXf>;

/** Throws unless groups >= 1 and both channel counts are positive multiples of it. */
void check_channels_and_groups (int in_channels, int out_channels, int groups);

/** True when every channel is a group of its own: the weights are one per channel rather than a matrix. */
inline bool is_depthwise (int in_channels, int out_channels, int groups)
{
    return in_channels == groups && out_channels == groups;
}

/** A pointwise convolution: one matrix product per block, optionally grouped or depthwise. */
class Conv1x1
{
public:
    Conv1x1 (int in_channels, int out_channels, bool bias, int groups);

    void set_weights_ (weights_it& weights);
    /** Number of values set_weights_ consumes. */
    long get_weight_count() const;
    /** The weights and the memory of a 1x1 of this shape sized for blocks of `frames`; refuses a shape the
        constructor would refuse, with the same message. */
    static limits::Footprint footprint (int in_channels, int out_channels, bool bias, int groups, int frames);

    void SetMaxBufferSize (int max_buffer_size);
    void process_ (const ConstMatrixRef& input, int num_frames);
    /** Writes W input + bias + addend straight into out (columns strided by outStride), skipping GetOutput. */
    void process_add_ (const ConstMatrixRef& input, const float* addend, long addendStride, float* out,
                       long outStride, int num_frames);

    int get_in_channels() const { return _is_depthwise ? _channels : (int) _weight.cols(); }
    int get_out_channels() const { return _is_depthwise ? _channels : (int) _weight.rows(); }
    Eigen::MatrixXf& GetOutput() { return _output; }
    const Eigen::MatrixXf& GetOutput() const { return _output; }

    /** The weights, out x in, column-major, of an ungrouped 1x1; and the bias, or null without one. */
    const float* WeightData() const { return _weight.data(); }
    const float* BiasData() const { return _do_bias ? _bias.data() : nullptr; }
    int GetGroups() const { return _num_groups; }

private:
    Eigen::MatrixXf _weight;
    Eigen::VectorXf _depthwise_weight;
    bool _is_depthwise = false;
    int _channels = 0;
    Eigen::VectorXf _bias;
    int _num_groups = 1;
    Eigen::MatrixXf _output;
    bool _do_bias = false;
};
} // namespace nam
