#pragma once

#include "nam/activations.h"

#include <memory>

namespace nam::gating_activations
{
/**
    Gated activation: for 2C input rows, out = primary(top C rows) * secondary(bottom C rows). The output may
    be the top C rows of the input itself.
*/
class GatingActivation
{
public:
    GatingActivation (std::shared_ptr<activations::Activation> primary,
                      std::shared_ptr<activations::Activation> secondary,
                      int channels);

    void apply (const Eigen::Ref<const Eigen::MatrixXf>& input, Eigen::Ref<Eigen::MatrixXf> output);

private:
    std::shared_ptr<activations::Activation> _primary;
    std::shared_ptr<activations::Activation> _secondary;
    int _channels;
    Eigen::MatrixXf _scratch1;
    Eigen::MatrixXf _scratch2;
};

/** Blended activation: out = alpha * primary(top) + (1 - alpha) * top, alpha = secondary(bottom C rows). */
class BlendingActivation
{
public:
    BlendingActivation (std::shared_ptr<activations::Activation> primary,
                        std::shared_ptr<activations::Activation> secondary,
                        int channels);

    void apply (const Eigen::Ref<const Eigen::MatrixXf>& input, Eigen::Ref<Eigen::MatrixXf> output);

private:
    std::shared_ptr<activations::Activation> _primary;
    std::shared_ptr<activations::Activation> _secondary;
    int _channels;
    Eigen::MatrixXf _scratch1;
    Eigen::MatrixXf _scratch2;
    Eigen::MatrixXf _scratch3;
};
} // namespace nam::gating_activations
