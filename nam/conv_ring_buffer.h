#pragma once

#include <Eigen/Dense>

namespace nam
{
/**
    The input history of a causal convolution: a linear buffer with room for one block and two lookback
    windows, so every tap reads its frames as one contiguous view and the occasional rewind copies only the
    lookback window.
*/
class RingBuffer
{
public:
    /** How many frames behind the write position must stay readable; set before Reset. */
    void SetMaxLookback (long lookback) { _max_lookback = lookback; }
    long GetMaxLookback() const { return _max_lookback; }

    /** Sizes the storage for blocks of up to max_buffer_size frames and clears it to silence. */
    void Reset (int channels, int max_buffer_size);

    /** Copies the first num_frames columns of input at the write position (rewinding first if needed). */
    void Write (const Eigen::Ref<const Eigen::MatrixXf>& input, int num_frames);

    /** Where the next num_frames frames go (rewinding first if needed), for a producer that writes them there
        itself instead of through Write: num_frames columns of GetChannels() floats, side by side. */
    float* WriteSlot (int num_frames);

    /** The num_frames frames starting lookback frames before the write position, without copying. */
    Eigen::Block<const Eigen::MatrixXf> Read (int num_frames, long lookback) const
    {
        return Eigen::Block<const Eigen::MatrixXf> (_storage, 0, (Eigen::Index) (_write_pos - lookback),
                                                    _storage.rows(), num_frames);
    }

    void Advance (int num_frames) { _write_pos += num_frames; }

    /** Copies the most recent frame written and advanced past into out. */
    void CacheLastWrittenSample (Eigen::VectorXf& out) const;

    /** Fills the whole history with one frame, as if that frame had been playing forever. */
    void FillWithSample (const Eigen::VectorXf& frame);

    long GetWritePosition() const { return _write_pos; }
    long GetChannels() const { return _storage.rows(); }

private:
    Eigen::MatrixXf _storage;
    long _write_pos = 0;
    long _max_lookback = 0;
    int _max_buffer_size = 0;
};
} // namespace nam
