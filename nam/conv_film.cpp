/*
 * Turns each condition frame, through a 1x1 convolution, into one scale per channel and optionally
 * one shift, which Process applies to the signal; SetMaxBufferSize must come first because it
 * sizes _output.
 */
#include "nam/conv_film.h"

namespace nam
{
FiLM::FiLM (int condition_size, int channels, bool shift, int groups)
    : _cond_to_scale_shift (condition_size, shift ? 2 * channels : channels, true, groups), _do_shift (shift)
{
}

limits::Footprint FiLM::footprint (int condition_size, int channels, bool shift, int groups, int frames)
{
    auto result = Conv1x1::footprint (condition_size, shift ? 2 * channels : channels, true, groups, frames);
    result.bytes += limits::float_bytes (channels, frames);
    return result;
}

void FiLM::SetMaxBufferSize (int max_buffer_size)
{
    _cond_to_scale_shift.SetMaxBufferSize (max_buffer_size);
    // With shift on, the convolution yields scales and shifts together, so 16 outputs mean 8
    // signal channels.
    const int outputs = _cond_to_scale_shift.get_out_channels();
    _output.resize (_do_shift ? outputs / 2 : outputs, max_buffer_size);
}

void FiLM::Process (const ConstMatrixRef& input, const ConstMatrixRef& condition, int num_frames)
{
    _cond_to_scale_shift.process_ (condition, num_frames);
    const auto& scaleShift = _cond_to_scale_shift.GetOutput();
    const Eigen::Index channels = _output.rows();
    auto out = _output.leftCols (num_frames);
    // Scales lie in the top rows and shifts in the rows below. The input may have more rows than
    // channels; the extra ones are ignored.
    out = input.topLeftCorner (channels, num_frames).cwiseProduct (scaleShift.topLeftCorner (channels, num_frames));
    if (_do_shift)
        out += scaleShift.block (channels, 0, channels, num_frames);
}
} // namespace nam
