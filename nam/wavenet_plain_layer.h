#pragma once

namespace nam::wavenet::detail
{
/** What one fused pass of a plain layer reads and writes; columns of the layer's C channels lie C apart. */
struct PlainLayerPass
{
    int frames = 0;
    int taps = 0;
    const float* const* tapWeights = nullptr; // per tap, C x C, column-major
    const float* const* tapInputs = nullptr;  // per tap, the column of the block's first frame
    const float* convBias = nullptr;          // C
    const float* mixinWeights = nullptr;      // C x conditionSize, column-major
    const float* condition = nullptr;
    long conditionStride = 0;
    int conditionSize = 0;
    const float* residual = nullptr; // the layer's input
    long residualStride = 0;
    const float* layer1x1Weights = nullptr; // C x C, column-major
    const float* layer1x1Bias = nullptr;    // C
    float* activated = nullptr;             // out: tanh of the convolution and the mix
    float* headSum = nullptr;               // in and out: `activated` is added to it, the layer's head share
    float* next = nullptr;                  // out: the residual plus the layer 1x1 of `activated`; null: not wanted
};

using PlainLayerKernel = void (*) (const PlainLayerPass&);

/**
    A layer of the shape nearly every capture has (no gating, no FiLM, no grouping, a tanh, a layer 1x1 and no
    head 1x1) in one pass per few frames: the dilated convolution, the condition's mix, the activation, its
    share of the head and the layer 1x1 with its residual sum, while the frames are in registers or cache. The sums run in the order
    the separate products run them, so the results are the same. Null for a width without a kernel. Where the
    processor has wider vectors, the pass built for them, which gives the same results.
*/
PlainLayerKernel plainLayerKernel (int channels);

/** The pass built for the engine's own vector width, which every processor it runs on has. */
PlainLayerKernel portablePlainLayerKernel (int channels);

/** The pass for a width that has one in AVX-512 (8 and 16), or null, also when the engine is built for another
    processor family; its results are the portable pass's. Call only where processorHasWideVectors() holds:
    the passes are built of those instructions alone. */
PlainLayerKernel widePlainLayerKernel (int channels);

/** Whether this processor runs AVX-512 (the foundation and its 128/256-bit forms). */
bool processorHasWideVectors();
} // namespace nam::wavenet::detail
