// Built for AVX-512 and chosen only on a processor that has it. Nothing here may be an inline function or template
// that another file also instantiates (Eigen, the standard library): the linker would keep one copy for every
// caller, and a caller on an older processor could land on these instructions.
#include "nam/wavenet_plain_layer.h"

#if defined(__AVX512F__) && defined(__AVX512VL__) && defined(__FMA__)
#include <immintrin.h>

// g++ 12's own AVX-512 min and max start from a deliberately undefined register, and it warns of that at every use.
#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace nam::wavenet::detail
{
namespace
{
// A layer's column of C channels in one register: 16 channels in a zmm, 8 in a ymm. The multiply-adds that take a
// frame's value read it from memory broadcast to every lane, which AVX-512 folds into the multiply-add itself.
struct Lanes16
{
    using V = __m512;
    static V load (const float* p) { return _mm512_loadu_ps (p); }
    static void store (float* p, V v) { _mm512_storeu_ps (p, v); }
    static V set1 (float x) { return _mm512_set1_ps (x); }
    static V add (V a, V b) { return _mm512_add_ps (a, b); }
    static V mul (V a, V b) { return _mm512_mul_ps (a, b); }
    static V div (V a, V b) { return _mm512_div_ps (a, b); }
    static V madd (V a, V b, V c) { return _mm512_fmadd_ps (a, b, c); }
    static V min (V a, V b) { return _mm512_min_ps (a, b); }
    static V max (V a, V b) { return _mm512_max_ps (a, b); }
    static V abs (V a) { return _mm512_abs_ps (a); }
    // x where |a| < tiny, else y
    static V selectTiny (V a, V tiny, V x, V y)
    {
        return _mm512_mask_blend_ps (_mm512_cmp_ps_mask (a, tiny, _CMP_LT_OQ), y, x);
    }
};

struct Lanes8
{
    using V = __m256;
    static V load (const float* p) { return _mm256_loadu_ps (p); }
    static void store (float* p, V v) { _mm256_storeu_ps (p, v); }
    static V set1 (float x) { return _mm256_set1_ps (x); }
    static V add (V a, V b) { return _mm256_add_ps (a, b); }
    static V mul (V a, V b) { return _mm256_mul_ps (a, b); }
    static V div (V a, V b) { return _mm256_div_ps (a, b); }
    static V madd (V a, V b, V c) { return _mm256_fmadd_ps (a, b, c); }
    static V min (V a, V b) { return _mm256_min_ps (a, b); }
    static V max (V a, V b) { return _mm256_max_ps (a, b); }
    static V abs (V a) { return _mm256_and_ps (a, _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff))); }
    static V selectTiny (V a, V tiny, V x, V y)
    {
        return _mm256_mask_blend_ps (_mm256_cmp_ps_mask (a, tiny, _CMP_LT_OQ), y, x);
    }
};

// The rational tanh of the portable pass, operation for operation (clamp, odd over even polynomial, the identity
// near zero), so that each lane rounds as it does there.
template <typename L>
[[gnu::always_inline]] inline typename L::V tanhOf (typename L::V a)
{
    using V = typename L::V;
    const V x = L::max (L::set1 (-7.99881172180175781f), L::min (L::set1 (7.99881172180175781f), a));
    const V x2 = L::mul (x, x);
    V p = L::madd (x2, L::set1 (-2.76076847742355e-16f), L::set1 (2.00018790482477e-13f));
    p = L::madd (x2, p, L::set1 (-8.60467152213735e-11f));
    p = L::madd (x2, p, L::set1 (5.12229709037114e-08f));
    p = L::madd (x2, p, L::set1 (1.48572235717979e-05f));
    p = L::madd (x2, p, L::set1 (6.37261928875436e-04f));
    p = L::madd (x2, p, L::set1 (4.89352455891786e-03f));
    p = L::mul (x, p);
    V q = L::madd (x2, L::set1 (1.19825839466702e-06f), L::set1 (1.18534705686654e-04f));
    q = L::madd (x2, q, L::set1 (2.26843463243900e-03f));
    q = L::madd (x2, q, L::set1 (4.89352518554385e-03f));
    return L::selectTiny (L::abs (a), L::set1 (0.0004f), x, L::div (p, q));
}

template <typename L, int C, int Block>
[[gnu::always_inline]] inline void passFrames (const PlainLayerPass& p, long t)
{
    using V = typename L::V;
    V z[Block];
    const V convBias = L::load (p.convBias);
    for (int f = 0; f < Block; ++f)
        z[f] = convBias;
    for (int k = 0; k < p.taps; ++k)
    {
        const float* x = p.tapInputs[k] + t * C;
        const float* weights = p.tapWeights[k];
        for (int j = 0; j < C; ++j)
        {
            const V w = L::load (weights + j * C);
            for (int f = 0; f < Block; ++f)
                z[f] = L::madd (w, L::set1 (x[f * C + j]), z[f]);
        }
    }
    for (int c = 0; c < p.conditionSize; ++c)
    {
        const V w = L::load (p.mixinWeights + c * C);
        for (int f = 0; f < Block; ++f)
            z[f] = L::madd (w, L::set1 (p.condition[(t + f) * p.conditionStride + c]), z[f]);
    }
    float* activated = p.activated + t * C;
    float* head = p.headSum + t * C;
    for (int f = 0; f < Block; ++f)
    {
        const V a = tanhOf<L> (z[f]);
        L::store (activated + f * C, a);
        L::store (head + f * C, L::add (L::load (head + f * C), a));
    }
    if (p.next == nullptr)
        return;

    V next[Block];
    const V bias = L::load (p.layer1x1Bias);
    for (int f = 0; f < Block; ++f)
        next[f] = L::add (L::load (p.residual + (t + f) * p.residualStride), bias);
    for (int j = 0; j < C; ++j)
    {
        const V w = L::load (p.layer1x1Weights + j * C);
        for (int f = 0; f < Block; ++f)
            next[f] = L::madd (w, L::set1 (activated[f * C + j]), next[f]);
    }
    for (int f = 0; f < Block; ++f)
        L::store (p.next + (t + f) * C, next[f]);
}

template <typename L, int C>
void plainLayer (const PlainLayerPass& p)
{
    // Sixteen frames side by side: sixteen accumulators, and the weights' column, of the 32 registers; the
    // frames short of sixteen at a block's end go eight at a time before the rest singly.
    constexpr int block = 16;
    long t = 0;
    for (; t + block <= p.frames; t += block)
        passFrames<L, C, block> (p, t);
    for (; t + 8 <= p.frames; t += 8)
        passFrames<L, C, 8> (p, t);
    for (; t < p.frames; ++t)
        passFrames<L, C, 1> (p, t);
}
} // namespace

PlainLayerKernel widePlainLayerKernel (int channels)
{
    switch (channels)
    {
        case 8: return plainLayer<Lanes8, 8>;
        case 16: return plainLayer<Lanes16, 16>;
        default: return nullptr;
    }
}
} // namespace nam::wavenet::detail
#else
namespace nam::wavenet::detail
{
PlainLayerKernel widePlainLayerKernel (int)
{
    return nullptr;
}
} // namespace nam::wavenet::detail
#endif
