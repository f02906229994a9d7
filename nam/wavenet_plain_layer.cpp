#include "nam/wavenet_plain_layer.h"

#include "nam/activations.h"

#include <Eigen/Dense>

#include <array>

namespace nam::wavenet::detail
{
namespace
{
template <int C, int Block>
[[gnu::always_inline]] inline void passFrames (const PlainLayerPass& p, long t)
{
    using Column = Eigen::Matrix<float, C, 1>;
    using ConstColumnMap = Eigen::Map<const Column>;
    using ColumnMap = Eigen::Map<Column>;

    // z = bias + the taps' products + the condition's mix, then tanh.
    std::array<Column, Block> z;
    for (auto& column : z)
        column = ConstColumnMap (p.convBias);
    for (int k = 0; k < p.taps; ++k)
    {
        const float* x = p.tapInputs[k] + t * C;
        const float* weights = p.tapWeights[k];
        for (int j = 0; j < C; ++j)
        {
            const Column w = ConstColumnMap (weights + j * C);
            for (int f = 0; f < Block; ++f)
                z[(size_t) f].noalias() += w * x[f * C + j];
        }
    }
    for (int c = 0; c < p.conditionSize; ++c)
    {
        const Column w = ConstColumnMap (p.mixinWeights + c * C);
        for (int f = 0; f < Block; ++f)
            z[(size_t) f].noalias() += w * p.condition[(t + f) * p.conditionStride + c];
    }
    // The frames' columns lie side by side, so one run of tanh takes whole vectors whatever C is.
    float* activated = p.activated + t * C;
    for (int f = 0; f < Block; ++f)
        ColumnMap (activated + f * C) = z[(size_t) f];
    activations::tanh_in_place (activated, Block * C);
    float* head = p.headSum + t * C;
    for (int i = 0; i < Block * C; ++i)
        head[i] += activated[i];
    if (p.next == nullptr)
        return;

    // next = residual + bias + W z.
    std::array<Column, Block> next;
    const Column bias = ConstColumnMap (p.layer1x1Bias);
    for (int f = 0; f < Block; ++f)
        next[(size_t) f] = ConstColumnMap (p.residual + (t + f) * p.residualStride) + bias;
    for (int j = 0; j < C; ++j)
    {
        const Column w = ConstColumnMap (p.layer1x1Weights + j * C);
        for (int f = 0; f < Block; ++f)
            next[(size_t) f].noalias() += w * activated[f * C + j];
    }
    for (int f = 0; f < Block; ++f)
        ColumnMap (p.next + (t + f) * C) = next[(size_t) f];
}

template <int C>
void plainLayer (const PlainLayerPass& p)
{
    // As many frames side by side as keep about eight vector accumulators in flight; at 16 channels, twelve (of
    // the sixteen registers) take each weight column for six frames instead of four, and the frames short of six
    // at a block's end go four at a time before the rest singly.
    constexpr int block = C <= 8 ? 8 : C == 16 ? 6 : 4;
    long t = 0;
    for (; t + block <= p.frames; t += block)
        passFrames<C, block> (p, t);
    if constexpr (block == 6)
        for (; t + 4 <= p.frames; t += 4)
            passFrames<C, 4> (p, t);
    for (; t < p.frames; ++t)
        passFrames<C, 1> (p, t);
}
} // namespace

// Widths of whole vectors (and 4, a half): at 6 and 12 the fused pass measured slower than the separate
// products, which run those widths well.
PlainLayerKernel portablePlainLayerKernel (int channels)
{
    switch (channels)
    {
        case 4: return plainLayer<4>;
        case 8: return plainLayer<8>;
        case 16: return plainLayer<16>;
        case 24: return plainLayer<24>;
        case 32: return plainLayer<32>;
        default: return nullptr;
    }
}

bool processorHasWideVectors()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl");
#else
    return false;
#endif
}

PlainLayerKernel plainLayerKernel (int channels)
{
    static const bool wide = processorHasWideVectors();
    if (wide)
        if (const auto kernel = widePlainLayerKernel (channels))
            return kernel;
    return portablePlainLayerKernel (channels);
}
} // namespace nam::wavenet::detail
