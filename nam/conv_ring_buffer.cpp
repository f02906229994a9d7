/*
 * Keeps a convolution's past frames in a linear buffer: a block goes in at the write position
 * through Write or WriteSlot, Advance then moves past it, and WriteSlot rewinds when a block would
 * not fit.
 */
#include "nam/conv_ring_buffer.h"

namespace nam
{
void RingBuffer::Reset (int channels, int max_buffer_size)
{
    _max_buffer_size = max_buffer_size;
    _storage.setZero (channels, max_buffer_size + 2 * _max_lookback);
    // Starting behind one window of zeros lets the first reads look back up to _max_lookback
    // frames without leaving the storage.
    _write_pos = _max_lookback;
}

void RingBuffer::Write (const Eigen::Ref<const Eigen::MatrixXf>& input, int num_frames)
{
    float* slot = WriteSlot (num_frames);
    if (input.outerStride() == input.rows())
        Eigen::Map<Eigen::ArrayXf> (slot, input.rows() * num_frames) =
            Eigen::Map<const Eigen::ArrayXf> (input.data(), input.rows() * num_frames);
    else
        _storage.middleCols (_write_pos, num_frames) = input.leftCols (num_frames);
}

float* RingBuffer::WriteSlot (int num_frames)
{
    // With a lookback of 4 and blocks of 8 the storage has 16 columns: a block at 12 does not fit,
    // so columns 8 to 11 move to 0 to 3 and writing resumes at 4.
    if (_write_pos + num_frames > _storage.cols())
    {
        if (_max_lookback == 0)
            _write_pos = 0;
        else
        {
            // Source and destination never overlap: the storage holds two lookback windows plus a block.
            _storage.leftCols (_max_lookback) = _storage.middleCols (_write_pos - _max_lookback, _max_lookback);
            _write_pos = _max_lookback;
        }
    }
    return _storage.col (_write_pos).data();
}

void RingBuffer::CacheLastWrittenSample (Eigen::VectorXf& out) const
{
    out.resize (_storage.rows());
    if (_write_pos > 0)
        out = _storage.col (_write_pos - 1);
    else
        out.setZero();
}

void RingBuffer::FillWithSample (const Eigen::VectorXf& frame)
{
    _storage.colwise() = frame;
    _write_pos = _max_lookback;
}
} // namespace nam
