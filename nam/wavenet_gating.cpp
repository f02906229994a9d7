/*
 * Applies a pair of activations to a block of frames, one column at a time. Each apply() copies
 * the top and the bottom rows of a column into scratch columns, activates them there, and only
 * then writes the combined column to the output. The scratch is member state, so one object can
 * serve one apply() at a time. The output's column count sets how many frames are processed.
 */
#include "nam/wavenet_gating.h"

#include <stdexcept>
#include <string>

namespace nam::gating_activations
{
namespace
{
// Runs in the initialiser of _channels, which is declared before the scratch matrices, so a zero
// or negative count throws before Eigen is asked for a matrix of that size.
int positiveChannels (int channels, const char* name)
{
    if (channels <= 0)
        throw std::invalid_argument (std::string (name) + ": number of input channels must be positive");
    return channels;
}
} // namespace

PairedActivation::PairedActivation (std::shared_ptr<activations::Activation> primary,
                                    std::shared_ptr<activations::Activation> secondary,
                                    int channels,
                                    const char* name)
    : _primary (std::move (primary)),
      _secondary (std::move (secondary)),
      _channels (positiveChannels (channels, name)),
      _scratch1 (Eigen::MatrixXf::Zero (channels, 1)),
      _scratch2 (Eigen::MatrixXf::Zero (channels, 1))
{
}

GatingActivation::GatingActivation (std::shared_ptr<activations::Activation> primary,
                                    std::shared_ptr<activations::Activation> secondary,
                                    int channels)
    : PairedActivation (std::move (primary), std::move (secondary), channels, "GatingActivation")
{
}

void GatingActivation::apply (const Eigen::Ref<const Eigen::MatrixXf>& input, Eigen::Ref<Eigen::MatrixXf> output)
{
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
    : PairedActivation (std::move (primary), std::move (secondary), channels, "BlendingActivation"),
      _scratch3 (Eigen::MatrixXf::Zero (channels, 1))
{
}

void BlendingActivation::apply (const Eigen::Ref<const Eigen::MatrixXf>& input, Eigen::Ref<Eigen::MatrixXf> output)
{
    for (Eigen::Index t = 0; t < output.cols(); ++t)
    {
        _scratch1 = input.col (t).head (_channels);
        // Keeps the top rows unactivated in _scratch1, because the blend below needs both them and
        // their activated copy.
        _scratch2 = _scratch1;
        _primary->apply (_scratch2);
        _scratch3 = input.col (t).segment (_channels, _channels);
        _secondary->apply (_scratch3);
        // With alpha 0.25, an activated value of 0.8 and an unactivated 0.4 this gives 0.2 + 0.3 =
        // 0.5.
        output.col (t) = _scratch3.col (0).cwiseProduct (_scratch2.col (0))
                         + (1.0f - _scratch3.col (0).array()).matrix().cwiseProduct (_scratch1.col (0));
    }
}
} // namespace nam::gating_activations
