/*
 * Runs a dilated convolution over successive blocks of frames, with a ring buffer carrying past
 * input from one block to the next. Sizing checks the shape and allocates zeroed taps, loading
 * fills them from an iterator, and SetMaxBufferSize prepares the history and the output. Sizing
 * has to come first, and Process relies on all of these steps. Depthwise shapes hold one vector
 * per tap and other shapes one dense matrix per tap, so sizing, loading and processing branch on
 * that choice. Weight and memory needs can also be worked out from a shape alone.
 */
#include "nam/conv1d.h"

#include "nam/conv_kernels.h"

#include <stdexcept>
#include <string>

namespace nam
{
Conv1D::Conv1D (int in_channels, int out_channels, int kernel_size, int bias, int dilation, int groups)
{
    set_size_ (in_channels, out_channels, kernel_size, bias != 0, dilation, groups);
}

namespace
{
// Shared by footprint and set_size_, so both refuse the same shapes with the same text. A kernel
// below 1 would also turn the lookback (kernel_size - 1) * dilation negative.
void check_shape (int in_channels, int out_channels, int kernel_size, int dilation, int groups)
{
    check_channels_and_groups (in_channels, out_channels, groups);
    if (kernel_size < 1)
        throw std::runtime_error ("Conv1D: kernel_size (" + std::to_string (kernel_size) + ") must be >= 1");
    if (dilation < 1)
        throw std::runtime_error ("Conv1D: dilation (" + std::to_string (dilation) + ") must be >= 1");
}

// Grouped taps are stored densely but read from the file group by group.
std::int64_t weight_count (int in_channels, int out_channels, std::int64_t taps, bool bias, int groups)
{
    // The 64-bit first operand widens the whole product, so a large shape does not overflow int.
    // For 4 in, 6 out, 2 groups and 3 taps this gives 6 * (4 / 2) * 3 = 36, or 42 with bias.
    const std::int64_t products = is_depthwise (in_channels, out_channels, groups)
                                      ? std::int64_t { in_channels } * taps
                                      : std::int64_t { out_channels } * (in_channels / groups) * taps;
    return products + (bias ? out_channels : 0);
}
} // namespace

limits::Footprint Conv1D::footprint (int in_channels, int out_channels, int kernel_size, bool bias, int dilation,
                                     int groups, int frames)
{
    check_shape (in_channels, out_channels, kernel_size, dilation, groups);
    const std::int64_t taps = kernel_size;
    const std::int64_t lookback = (taps - 1) * dilation;
    const std::int64_t tapValues = is_depthwise (in_channels, out_channels, groups)
                                       ? std::int64_t { in_channels }
                                       : std::int64_t { out_channels } * in_channels;
    limits::Footprint result;
    result.weights = weight_count (in_channels, out_channels, taps, bias, groups);
    // Taps are charged at their dense size, not divided by groups. The second term covers the bias
    // and the settled input frame, and counts the bias even when there is none. With 3 taps,
    // dilation 4 and 64 frames, the lookback is 8 and the history is charged as 64 + 2 * 8 = 80
    // frames per input channel.
    result.bytes = limits::float_bytes (tapValues, taps) + limits::float_bytes (out_channels + in_channels)
                   + limits::float_bytes (in_channels, frames + 2 * lookback) + limits::float_bytes (out_channels, frames);
    return result;
}

void Conv1D::set_size_ (int in_channels, int out_channels, int kernel_size, bool bias, int dilation, int groups)
{
    // Throws before any member changes, so a refused shape leaves the convolution as it was.
    check_shape (in_channels, out_channels, kernel_size, dilation, groups);

    _num_groups = groups;
    _dilation = dilation;
    _in_channels = in_channels;
    _out_channels = out_channels;
    if (is_depthwise (in_channels, out_channels, groups))
    {
        _is_depthwise = true;
        _channels = in_channels;
        _depthwise_weight.assign ((size_t) kernel_size, Eigen::VectorXf::Zero (in_channels));
        _weight.clear();
    }
    else
    {
        _is_depthwise = false;
        // The zeros matter for grouped shapes: set_weights_ fills only the blocks on the diagonal,
        // and the rest must stay zero for the dense product to keep groups apart.
        _weight.assign ((size_t) kernel_size, Eigen::MatrixXf::Zero (out_channels, in_channels));
        _depthwise_weight.clear();
        _channels = 0;
    }
    if (bias)
        _bias.setZero (out_channels);
    else
        _bias.resize (0);
    _prewarm_sample.setZero (in_channels);
    _has_prewarm_sample = false;
}

long Conv1D::get_in_channels() const
{
    if (_is_depthwise)
        return _channels;
    return _weight.empty() ? 0 : (long) _weight.front().cols();
}

long Conv1D::get_out_channels() const
{
    if (_is_depthwise)
        return _channels;
    return _weight.empty() ? 0 : (long) _weight.front().rows();
}

long Conv1D::get_weight_count() const
{
    return (long) weight_count (_in_channels, _out_channels, get_kernel_size(), _bias.size() > 0, _num_groups);
}

void Conv1D::set_weights_ (weights_it& weights)
{
    // A settled frame recorded under the old weights must not be replayed with the new ones.
    _has_prewarm_sample = false;
    const int taps = (int) get_kernel_size();
    if (_is_depthwise)
    {
        for (int c = 0; c < _channels; ++c)
            for (int k = 0; k < taps; ++k)
                _depthwise_weight[(size_t) k] (c) = *weights++;
    }
    else
    {
        const int o = _out_channels / _num_groups;
        const int i = _in_channels / _num_groups;
        // The tap index runs fastest in the file although storage is split by tap first. With 4
        // in, 6 out and 2 groups, o is 3 and i is 2, so g = 1, r = 0, c = 1 lands at row 3, column
        // 3 of each tap.
        for (int g = 0; g < _num_groups; ++g)
            for (int r = 0; r < o; ++r)
                for (int c = 0; c < i; ++c)
                    for (int k = 0; k < taps; ++k)
                        _weight[(size_t) k] (g * o + r, g * i + c) = *weights++;
    }
    for (Eigen::Index r = 0; r < _bias.size(); ++r)
        _bias (r) = *weights++;
}

void Conv1D::set_size_and_weights_ (int in_channels, int out_channels, int kernel_size, int dilation, bool bias,
                                    int groups, weights_it& weights)
{
    set_size_ (in_channels, out_channels, kernel_size, bias, dilation, groups);
    set_weights_ (weights);
}

void Conv1D::SetMaxBufferSize (int max_buffer_size)
{
    _max_buffer_size = max_buffer_size;
    const long taps = get_kernel_size();
    // The guard keeps a convolution that was never sized, with no taps, from asking for a negative
    // lookback.
    _input_buffer.SetMaxLookback (taps > 0 ? (taps - 1) * _dilation : 0);
    _input_buffer.Reset ((int) get_in_channels(), max_buffer_size);
    _output.setZero (get_out_channels(), max_buffer_size);
}

void Conv1D::Process (const ConstMatrixRef& input, int num_frames)
{
    PushInput (input, num_frames);
    auto out = _output.leftCols (num_frames);
    const long taps = get_kernel_size();
    if (_is_depthwise)
    {
        out.setZero();
        for (long k = 0; k < taps; ++k)
            out += _depthwise_weight[(size_t) k].asDiagonal()
                   * _input_buffer.Read (num_frames, (taps - 1 - k) * _dilation);
        if (_bias.size() > 0)
            out.colwise() += _bias;
    }
    else
    {
        // Tap 0 is the oldest: with 3 taps and dilation 4 the taps read 8, 4 and 0 frames back.
        // The first tap overwrites the output and brings in the bias, and later taps add to it, so
        // no clearing is needed and the bias counts once.
        for (long k = 0; k < taps; ++k)
        {
            const auto& weight = _weight[(size_t) k];
            kernels::Start start;
            start.accumulate = k > 0;
            start.bias = k == 0 ? BiasData() : nullptr;
            kernels::multiply (out.data(), _output.rows(), weight.data(), weight.rows(), weight.cols(),
                               TapInput (k, num_frames), weight.cols(), num_frames, start);
        }
    }
    // Must follow the tap reads, which are placed relative to the block just pushed.
    AdvanceInput (num_frames);
}

void Conv1D::CacheStateAsPrewarmed()
{
    // SetMaxBufferSize leaves this frame alone, so it can refill the history after a change of
    // block size.
    _input_buffer.CacheLastWrittenSample (_prewarm_sample);
    _has_prewarm_sample = true;
}

void Conv1D::PrewarmFromCache()
{
    _input_buffer.FillWithSample (_prewarm_sample);
}
} // namespace nam
