/*
 * Multiplies each frame of a block by one weight matrix, or by one factor per channel for
 * depthwise shapes, then adds the optional bias and an optional second signal. No input is kept
 * between blocks, so frames do not affect one another. Construction checks the shape and zeroes
 * the weights, and loading then fills them from an iterator. SetMaxBufferSize is needed before
 * process_, which writes to the internal output, whereas process_add_ writes to memory the caller
 * supplies.
 */
#include "nam/conv1x1.h"

#include "nam/conv_kernels.h"

#include <stdexcept>
#include <string>

namespace nam
{
void check_channels_and_groups (int in_channels, int out_channels, int groups)
{
    // A group count below 1 would divide by zero in the tests below; no stored model can mean it.
    if (groups < 1)
        throw std::runtime_error ("numGroups (" + std::to_string (groups) + ") must be >= 1");
    // Zero would pass the divisibility tests below, and so would a negative multiple such as -4
    // with 2 groups, so both are refused here.
    if (in_channels < 1 || out_channels < 1)
        throw std::runtime_error ("channel counts must be >= 1 (in_channels " + std::to_string (in_channels)
                                  + ", out_channels " + std::to_string (out_channels) + ")");
    if (in_channels % groups != 0)
        throw std::runtime_error ("in_channels (" + std::to_string (in_channels) + ") must be divisible by numGroups ("
                                  + std::to_string (groups) + ")");
    if (out_channels % groups != 0)
        throw std::runtime_error ("out_channels (" + std::to_string (out_channels)
                                  + ") must be divisible by numGroups (" + std::to_string (groups) + ")");
}

namespace
{
// Grouped weights are stored densely but read from the file group by group.
std::int64_t weight_count (int in_channels, int out_channels, bool bias, int groups)
{
    // Each output channel sees only its own group's inputs. For 4 in, 6 out and 2 groups this is
    // (6 / 2) * 4 = 12, the same as 2 blocks of 3 by 2.
    const std::int64_t products = is_depthwise (in_channels, out_channels, groups)
                                      ? std::int64_t { in_channels }
                                      : std::int64_t { out_channels / groups } * in_channels;
    return products + (bias ? out_channels : 0);
}
} // namespace

limits::Footprint Conv1x1::footprint (int in_channels, int out_channels, bool bias, int groups, int frames)
{
    check_channels_and_groups (in_channels, out_channels, groups);
    // Memory follows the dense matrix, not the file: 4 in, 6 out and 2 groups with bias read 12 +
    // 6 = 18 weights but hold 24 + 6 = 30 floats, besides the output block.
    const std::int64_t values = is_depthwise (in_channels, out_channels, groups)
                                    ? std::int64_t { in_channels }
                                    : std::int64_t { out_channels } * in_channels;
    limits::Footprint result;
    result.weights = weight_count (in_channels, out_channels, bias, groups);
    result.bytes = limits::float_bytes (values + (bias ? out_channels : 0)) + limits::float_bytes (out_channels, frames);
    return result;
}

Conv1x1::Conv1x1 (int in_channels, int out_channels, bool bias, int groups)
{
    // Runs before anything is allocated; the group size divisions in set_weights_ depend on it.
    check_channels_and_groups (in_channels, out_channels, groups);
    _num_groups = groups;
    _do_bias = bias;
    if (is_depthwise (in_channels, out_channels, groups))
    {
        _is_depthwise = true;
        _channels = in_channels;
        _depthwise_weight.setZero (in_channels);
    }
    else
        _weight.setZero (out_channels, in_channels);
    if (bias)
        _bias.setZero (out_channels);
}

long Conv1x1::get_weight_count() const
{
    return (long) weight_count (get_in_channels(), get_out_channels(), _do_bias, _num_groups);
}

void Conv1x1::set_weights_ (weights_it& weights)
{
    if (_is_depthwise)
    {
        for (int c = 0; c < _channels; ++c)
            _depthwise_weight (c) = *weights++;
    }
    else if (_weight.size() > 0)
    {
        const int o = (int) _weight.rows() / _num_groups;
        const int i = (int) _weight.cols() / _num_groups;
        // Only the diagonal blocks are written, and entries linking different groups keep the
        // constructor's zeros. With 4 in, 6 out and 2 groups, g = 1, r = 0, c = 1 goes to row 3,
        // column 3.
        for (int g = 0; g < _num_groups; ++g)
            for (int r = 0; r < o; ++r)
                for (int c = 0; c < i; ++c)
                    _weight (g * o + r, g * i + c) = *weights++;
    }
    // The bias follows all the products. The iterator is advanced in place, so the caller's next
    // read starts just past this layer.
    if (_do_bias)
        for (Eigen::Index r = 0; r < _bias.size(); ++r)
            _bias (r) = *weights++;
}

void Conv1x1::SetMaxBufferSize (int max_buffer_size)
{
    // The contents are unspecified until process_ writes them, and only the first num_frames
    // columns are valid after a call.
    _output.resize (get_out_channels(), max_buffer_size);
}

void Conv1x1::process_ (const ConstMatrixRef& input, int num_frames)
{
    // The output is written from its first column, so num_frames must not exceed the size given to
    // SetMaxBufferSize.
    process_add_ (input, nullptr, 0, _output.data(), _output.rows(), num_frames);
}

// Strides count floats from the start of one frame to the next, so out and addend may be rows of
// taller matrices. A null addend adds nothing, and its stride is then unused.
void Conv1x1::process_add_ (const ConstMatrixRef& input, const float* addend, long addendStride, float* out,
                            long outStride, int num_frames)
{
    if (_is_depthwise)
    {
        Eigen::Map<Eigen::MatrixXf, 0, Eigen::OuterStride<>> result (out, _channels, num_frames,
                                                                     Eigen::OuterStride<> (outStride));
        // This overwrites out before the addend is read, so on this path the two must not share
        // memory.
        result = _depthwise_weight.asDiagonal() * input.leftCols (num_frames);
        if (addend)
            result += Eigen::Map<const Eigen::MatrixXf, 0, Eigen::OuterStride<>> (addend, _channels, num_frames,
                                                                                  Eigen::OuterStride<> (addendStride));
        if (_do_bias)
            result.colwise() += _bias;
        return;
    }
    // The dense path hands bias and addend to the kernel along with the product instead of adding
    // them in separate passes.
    kernels::Start start;
    start.bias = _do_bias ? _bias.data() : nullptr;
    start.addend = addend;
    start.addendStride = addendStride;
    kernels::multiply (out, outStride, _weight.data(), _weight.rows(), _weight.cols(), input.data(),
                       input.outerStride(), num_frames, start);
}
} // namespace nam
