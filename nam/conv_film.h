#pragma once

#include "nam/conv1x1.h"

namespace nam
{
/** Feature-wise modulation: scales (and optionally shifts) a signal by values computed from a condition. */
class FiLM
{
public:
    FiLM (int condition_size, int channels, bool shift, int groups);

    void SetMaxBufferSize (int max_buffer_size);
    void set_weights_ (weights_it& weights) { _cond_to_scale_shift.set_weights_ (weights); }
    long get_weight_count() const { return _cond_to_scale_shift.get_weight_count(); }
    /** The weights and the memory of a FiLM of this shape sized for blocks of `frames`. */
    static limits::Footprint footprint (int condition_size, int channels, bool shift, int groups, int frames);

    /** Modulates the first num_frames columns of input into the output. */
    void Process (const ConstMatrixRef& input, const ConstMatrixRef& condition, int num_frames);
    /** Modulates inout in place. */
    void Process_ (Eigen::Ref<Eigen::MatrixXf> inout, const ConstMatrixRef& condition, int num_frames)
    {
        Process (inout, condition, num_frames);
        inout.leftCols (num_frames) = _output.leftCols (num_frames);
    }

    Eigen::MatrixXf& GetOutput() { return _output; }

private:
    Conv1x1 _cond_to_scale_shift;
    Eigen::MatrixXf _output;
    bool _do_shift;
};
} // namespace nam
