#include "nam/wavenet_gating.h"

#include <stdexcept>

namespace nam::gating_activations
{
GatingActivation::GatingActivation (std::shared_ptr<activations::Activation> primary,
                                    std::shared_ptr<activations::Activation> secondary,
                                    int channels)
    : _primary (std::move (primary)), _secondary (std::move (secondary)), _channels (channels)
{
    if (channels <= 0)
        throw std::invalid_argument ("GatingActivation: number of input channels must be positive");
    _scratch1.setZero (channels, 1);
    _scratch2.setZero (channels, 1);
}

void GatingActivation::apply (const Eigen::Ref<const Eigen::MatrixXf>& input, Eigen::Ref<Eigen::MatrixXf> output)
{
    // Column by column through scratch copies, so the output may alias the input's top rows; the
    // activations then see whole contiguous columns as they require.
    for (Eigen::Index t = 0; t < output.cols(); ++t)
    {
        _scratch1 = input.col (t).head (_channels);
        _primary->apply (_scratch1);
        _scratch2 = input.col (t).segment (_channels, _channels);
        _secondary->apply (_scratch2);
        output.col (t) = _scratch1.col (0).cwiseProduct (_scratch2.col (0));
    }
}

BlendingActivation::BlendingActivation (std::shared_ptr<activations::Activation> primary,
                                        std::shared_ptr<activations::Activation> secondary,
                                        int channels)
    : _primary (std::move (primary)), _secondary (std::move (secondary)), _channels (channels)
{
    _scratch1.setZero (channels, 1);
    _scratch2.setZero (channels, 1);
    _scratch3.setZero (channels, 1);
}

void BlendingActivation::apply (const Eigen::Ref<const Eigen::MatrixXf>& input, Eigen::Ref<Eigen::MatrixXf> output)
{
    for (Eigen::Index t = 0; t < output.cols(); ++t)
    {
        _scratch1 = input.col (t).head (_channels);
        _scratch2 = _scratch1;
        _primary->apply (_scratch2);
        _scratch3 = input.col (t).segment (_channels, _channels);
        _secondary->apply (_scratch3);
        output.col (t) = _scratch3.col (0).cwiseProduct (_scratch2.col (0))
                         + (1.0f - _scratch3.col (0).array()).matrix().cwiseProduct (_scratch1.col (0));
    }
}
} // namespace nam::gating_activations
