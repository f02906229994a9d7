#pragma once

#include "nam/activations.h"

#include <memory>

namespace nam::gating_activations
{
/**
    What the gated and the blended forms share: a primary activation for the top C of 2C input rows, a secondary
    one for the bottom C rows, and one column of scratch per part. Working a column at a time through the
    scratch lets the output be the top C rows of the input itself, and the activations see whole contiguous
    columns as they require.
*/
class PairedActivation
{
protected:
    PairedActivation (std::shared_ptr<activations::Activation> primary,
                      std::shared_ptr<activations::Activation> secondary,
                      int channels,
                      const char* name);

    std::shared_ptr<activations::Activation> _primary;
    std::shared_ptr<activations::Activation> _secondary;
    int _channels;
    Eigen::MatrixXf _scratch1;
    Eigen::MatrixXf _scratch2;
};

/** Gated activation: out = primary(top C rows) * secondary(bottom C rows). */
class GatingActivation : private PairedActivation
{
public:
    GatingActivation (std::shared_ptr<activations::Activation> primary,
                      std::shared_ptr<activations::Activation> secondary,
                      int channels);

    void apply (const Eigen::Ref<const Eigen::MatrixXf>& input, Eigen::Ref<Eigen::MatrixXf> output);
};

/** Blended activation: out = alpha * primary(top) + (1 - alpha) * top, alpha = secondary(bottom C rows). */
class BlendingActivation : private PairedActivation
{
public:
    BlendingActivation (std::shared_ptr<activations::Activation> primary,
                        std::shared_ptr<activations::Activation> secondary,
                        int channels);

    void apply (const Eigen::Ref<const Eigen::MatrixXf>& input, Eigen::Ref<Eigen::MatrixXf> output);

private:
    Eigen::MatrixXf _scratch3;
};
} // namespace nam::gating_activations
