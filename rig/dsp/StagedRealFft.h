#pragma once

#include <vector>

namespace rig
{
/**
    An inverse real-only FFT (radix 2) cut into steps of about the same cost, so that one transform can be
    spread over many audio buffers instead of landing in one. It takes the layout and scale of
    juce::dsp::FFT::performRealOnlyInverseTransform: bins 0 to N/2 as interleaved real and imaginary parts in,
    N real samples out, scaled by 1/N; the imaginary parts of the DC and Nyquist bins have no effect.

    The N real samples are the N/2 complex samples of a half-size transform, even samples in the real parts:
    the spectrum is folded into that half-size spectrum, permuted and transformed in place, stage by stage.
*/
class StagedRealFft
{
public:
    /** Sizes the tables for 2^order points with about `butterfliesPerStep` butterflies per step; allocates. */
    void prepare (int order, int butterfliesPerStep);

    int getSize() const noexcept { return size; }
    /** How many steps one inverse transform takes. */
    int inverseSteps() const noexcept { return (int) steps.size(); }

    /** Runs step `index` of the inverse transform of `data` (N + 2 floats in, N out). Running every step in
        order, each once, is one whole transform. Allocates nothing. */
    void inverseStep (float* data, int index) const noexcept;
    /** The whole inverse transform at once. */
    void performInverse (float* data) const noexcept;

private:
    enum class Pass
    {
        fold,
        permute,
        butterflies
    };
    struct Step
    {
        Pass pass;
        int stage; // log2 of the butterfly span, for the butterfly passes
        int begin, end;
    };

    void fold (float* data, int begin, int end) const noexcept;
    void permute (float* data, int begin, int end) const noexcept;
    void butterflies (float* data, int stage, int begin, int end) const noexcept;

    int size = 0;
    int half = 0;
    // e^(+2 pi i j / (N/2)) for the butterflies, e^(+2 pi i k / N) for the fold, interleaved.
    std::vector<float> halfTurns, foldTurns;
    std::vector<int> reversed;
    std::vector<Step> steps;
};
} // namespace rig
