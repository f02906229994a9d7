#pragma once

#include "nam/stop_question.h"

#include <complex>
#include <vector>

namespace nam
{
/**
    A real-only FFT (radix 2), both ways, cut into steps of about the same cost, so that one transform can be
    spread over many audio buffers instead of landing in one: the long convolutions' and the spectral freeze's.
    Forward: N real samples in, bins 0 to N/2 out as interleaved real and imaginary parts (N + 2 floats),
    X[k] = sum x[n] e^(-2 pi i k n / N), unscaled. Inverse: those N + 2 floats in, N real samples out, scaled
    by 1/N; the imaginary parts of the DC and Nyquist bins have no effect.

    The N real samples are the N/2 complex samples of a half-size transform, even samples in the real parts.
    The inverse folds the spectrum into that half-size spectrum, then permutes and transforms it in place,
    stage by stage; the forward permutes and transforms first, then unfolds the half-size spectrum.
*/
class StagedRealFft
{
public:
    /** Sizes the tables for 2^order points with about `butterfliesPerStep` butterflies per step (rounded up to
        whole vectors); allocates. The largest tables take a good part of a second: `stop` is asked between pieces of
        them, and throws LoadStopped when it says stop. */
    void prepare (int order, int butterfliesPerStep, const StopQuestion& stop = StopQuestion::never());

    int getSize() const noexcept { return size; }
    /** How many steps one inverse transform takes. */
    int inverseSteps() const noexcept { return (int) inverse.size(); }
    /** How many steps one forward transform takes. */
    int forwardSteps() const noexcept { return (int) forward.size(); }

    /** Runs step `index` of the inverse transform of `data` (N + 2 floats in, N out). Running every step in
        order, each once, is one whole transform. Allocates nothing. */
    void inverseStep (float* data, int index) const noexcept;
    /** The whole inverse transform at once. */
    void performInverse (float* data) const noexcept;

    /** Runs step `index` of the forward transform of `data` (N floats in, N + 2 out). Running every step in
        order, each once, is one whole transform. Allocates nothing. */
    void forwardStep (float* data, int index) const noexcept;
    /** The whole forward transform at once. */
    void performForward (float* data) const noexcept;

private:
    enum class Pass
    {
        fold,
        unfold,
        permute,
        butterflies
    };
    struct Step
    {
        Pass pass;
        int stage; // log2 of the butterfly span, for the butterfly passes
        int begin, end;
    };

    void run (const Step& step, float* data, float turnSign) const noexcept;

    void fold (float* data, int begin, int end) const noexcept;
    void permute (float* data, int begin, int end) const noexcept;
    void unfold (float* data, int begin, int end) const noexcept;
    /** `turnSign` +1 turns the inverse way, -1 the forward way. */
    void butterflies (float* data, int stage, int begin, int end, float turnSign) const noexcept;

    int size = 0;
    int half = 0;
    // Per butterfly stage of span S, from entry S - 1: e^(+i pi j / S) for j < S, so that each stage reads its
    // turns in order, a vector at a time; e^(+2 pi i k / N) for the fold and unfold, interleaved. The forward
    // way uses their conjugates.
    std::vector<std::complex<float>> stageTurns;
    std::vector<float> foldTurns;
    std::vector<int> reversed;
    std::vector<Step> inverse, forward;
};
} // namespace nam
