#include "nam/staged_real_fft.h"

#include "nam/zeroed_asking.h"

#include <Eigen/Core>

#include <algorithm>
#include <cmath>

#ifdef __AVX__
#include <immintrin.h>
#endif

namespace nam
{
namespace
{
using TurnPacket = Eigen::internal::packet_traits<std::complex<float>>::type;
constexpr int kTurnLanes = Eigen::internal::unpacket_traits<TurnPacket>::size;
} // namespace

void StagedRealFft::prepare (int order, int butterfliesPerStep, const StopQuestion& stop)
{
    size = 1 << order;
    half = size / 2;
    const int quarter = std::max (half / 2, 1);
    const double pi = 3.141592653589793;
    // The tables are written in order, each page first touched by its entry: the questions between pieces of a
    // few milliseconds then also cut the page faults, which cost as much as the entries on a busy machine.
    const auto ask = [&stop] (int entry) {
        if ((entry & (int) (kFillPiece - 1)) == 0)
            stop.throwIfStopRequested();
    };

    stageTurns.clear();
    stageTurns.reserve ((size_t) std::max (half - 1, 1));
    for (int span = 1; span < half; span *= 2)
        for (int j = 0; j < span; ++j)
        {
            ask (j);
            stageTurns.push_back ({ (float) std::cos (pi * j / span), (float) std::sin (pi * j / span) });
        }
    if (stageTurns.empty())
        stageTurns.push_back ({});
    foldTurns.clear();
    foldTurns.reserve ((size_t) (2 * (quarter + 1)));
    for (int k = 0; k <= quarter; ++k)
    {
        ask (k);
        foldTurns.push_back ((float) std::cos (2.0 * pi * k / size));
        foldTurns.push_back ((float) std::sin (2.0 * pi * k / size));
    }

    int bits = 0;
    while ((1 << bits) < half)
        ++bits;
    reversed.clear();
    reversed.reserve ((size_t) half);
    for (int i = 0; i < half; ++i)
    {
        ask (i);
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);
        reversed.push_back (r);
    }

    // A fold pair, a swap and a butterfly cost about the same; every pass is cut into runs of that length,
    // whole vectors of butterflies, so that where a transform is cut never changes how a butterfly is computed.
    const int run = (std::max (1, butterfliesPerStep) + kTurnLanes - 1) / kTurnLanes * kTurnLanes;
    const auto cut = [run] (std::vector<Step>& steps, Pass pass, int stage, int count) {
        for (int begin = 0; begin < count; begin += run)
            steps.push_back ({ pass, stage, begin, std::min (count, begin + run) });
    };
    inverse.clear();
    forward.clear();
    // Bins 0 to N/4 pair with N/2 to N/4; at N = 2 bin 0 alone pairs with the Nyquist bin, and a second
    // pass would fold bin 0's result back in as its mirror.
    const int pairs = half / 2 + 1;
    cut (inverse, Pass::fold, 0, pairs);
    for (auto* steps : { &inverse, &forward })
    {
        cut (*steps, Pass::permute, 0, half);
        for (int stage = 1; stage <= bits; ++stage)
            cut (*steps, Pass::butterflies, stage, half / 2);
    }
    cut (forward, Pass::unfold, 0, pairs);
}

void StagedRealFft::fold (float* data, int begin, int end) const noexcept
{
    // Bins k and N/2 - k of the real signal's spectrum X give the half-size spectrum's bins k and N/2 - k:
    // Z = (E + iO) / N with E = X[k] + conj X[N/2 - k] and O = (X[k] - conj X[N/2 - k]) e^(2 pi i k / N).
    const float scale = 1.0f / (float) size;
    for (int k = begin; k < end; ++k)
    {
        const int mirror = half - k;
        float aRe = data[2 * k], aIm = data[2 * k + 1];
        float bRe = data[2 * mirror], bIm = -data[2 * mirror + 1];
        if (k == 0)
            aIm = bIm = 0.0f; // the DC and Nyquist bins are real
        const float eRe = aRe + bRe, eIm = aIm + bIm;
        const float dRe = aRe - bRe, dIm = aIm - bIm;
        const float c = foldTurns[(size_t) (2 * k)], s = foldTurns[(size_t) (2 * k + 1)];
        const float oRe = dRe * c - dIm * s, oIm = dRe * s + dIm * c;
        data[2 * k] = (eRe - oIm) * scale;
        data[2 * k + 1] = (eIm + oRe) * scale;
        if (k != 0 && mirror != k)
        {
            // The mirror bin's E and O are the conjugates of this one's.
            data[2 * mirror] = (eRe + oIm) * scale;
            data[2 * mirror + 1] = (oRe - eIm) * scale;
        }
    }
}

void StagedRealFft::unfold (float* data, int begin, int end) const noexcept
{
    // The half-size spectrum Z of the even (real) and odd (imaginary) samples gives bins k and N/2 - k of the
    // real signal's: X[k] = E + O e^(-2 pi i k / N) and X[N/2 - k] = conj (E - O e^(-2 pi i k / N)), with
    // E = (Z[k] + conj Z[N/2 - k]) / 2 and O = (Z[k] - conj Z[N/2 - k]) / 2i. Bin 0 also gives the Nyquist bin.
    for (int k = begin; k < end; ++k)
    {
        if (k == 0)
        {
            const float even = data[0], odd = data[1];
            data[0] = even + odd;
            data[1] = 0.0f;
            data[size] = even - odd;
            data[size + 1] = 0.0f;
            continue;
        }
        const int mirror = half - k;
        const float aRe = data[2 * k], aIm = data[2 * k + 1];
        const float bRe = data[2 * mirror], bIm = -data[2 * mirror + 1];
        const float eRe = 0.5f * (aRe + bRe), eIm = 0.5f * (aIm + bIm);
        // (a - b) / 2i = (Im (a - b) - i Re (a - b)) / 2
        const float dRe = 0.5f * (aIm - bIm), dIm = -0.5f * (aRe - bRe);
        const float c = foldTurns[(size_t) (2 * k)], s = -foldTurns[(size_t) (2 * k + 1)];
        const float oRe = dRe * c - dIm * s, oIm = dRe * s + dIm * c;
        data[2 * k] = eRe + oRe;
        data[2 * k + 1] = eIm + oIm;
        if (mirror != k)
        {
            data[2 * mirror] = eRe - oRe;
            data[2 * mirror + 1] = oIm - eIm;
        }
    }
}

void StagedRealFft::permute (float* data, int begin, int end) const noexcept
{
    for (int i = begin; i < end; ++i)
        if (const int r = reversed[(size_t) i]; i < r)
        {
            std::swap (data[2 * i], data[2 * r]);
            std::swap (data[2 * i + 1], data[2 * r + 1]);
        }
}

void StagedRealFft::butterflies (float* data, int stage, int begin, int end, float turnSign) const noexcept
{
    namespace ei = Eigen::internal;
    using Complex = std::complex<float>;
    const int span = 1 << (stage - 1);
    const Complex* turns = stageTurns.data() + (span - 1);
    auto* z = reinterpret_cast<Complex*> (data);
    const bool conjugate = turnSign < 0.0f;
    if (span == 1) // the first stage turns by 1: sums and differences of neighbours
    {
        int b = begin;
#ifdef __AVX__
        // Two butterflies a vector: the pairs and the pairs swapped give x + y (a sum is the same either way
        // round) and x - y, the very sums of the loop below.
        for (; b + 2 <= end; b += 2)
        {
            const __m256 xy = _mm256_loadu_ps (data + 4 * b);
            const __m256 yx = _mm256_permute_ps (xy, _MM_SHUFFLE (1, 0, 3, 2));
            _mm256_storeu_ps (data + 4 * b, _mm256_blend_ps (_mm256_add_ps (xy, yx), _mm256_sub_ps (yx, xy), 0xcc));
        }
#endif
        for (; b < end; ++b)
        {
            const Complex x = z[2 * b], y = z[2 * b + 1];
            z[2 * b] = x + y;
            z[2 * b + 1] = x - y;
        }
        return;
    }
    // One division per step, not one per group.
    int group = begin / span, first = begin - group * span;
    for (int b = begin; b < end; ++group, first = 0)
    {
        // The butterflies of one group lie side by side, their turns too.
        const int count = std::min (end - b, span - first);
        Complex* const u = z + group * 2 * span + first;
        Complex* const v = u + span;
        const Complex* const w = turns + first;
        if (span >= kTurnLanes) // whole vectors: runs and groups are cut at multiples of the vector
        {
            for (int j = 0; j < count; j += kTurnLanes)
            {
                auto turn = ei::ploadu<TurnPacket> (w + j);
                if (conjugate)
                    turn = ei::pconj (turn);
                const auto t = ei::pmul (ei::ploadu<TurnPacket> (v + j), turn);
                const auto x = ei::ploadu<TurnPacket> (u + j);
                ei::pstoreu (v + j, ei::psub (x, t));
                ei::pstoreu (u + j, ei::padd (x, t));
            }
        }
        else
        {
            for (int j = 0; j < count; ++j)
            {
                const Complex turn = conjugate ? std::conj (w[j]) : w[j];
                const float tRe = v[j].real() * turn.real() - v[j].imag() * turn.imag();
                const float tIm = v[j].real() * turn.imag() + v[j].imag() * turn.real();
                v[j] = { u[j].real() - tRe, u[j].imag() - tIm };
                u[j] = { u[j].real() + tRe, u[j].imag() + tIm };
            }
        }
        b += count;
    }
}

void StagedRealFft::run (const Step& step, float* data, float turnSign) const noexcept
{
    switch (step.pass)
    {
        case Pass::fold: fold (data, step.begin, step.end); break;
        case Pass::unfold: unfold (data, step.begin, step.end); break;
        case Pass::permute: permute (data, step.begin, step.end); break;
        case Pass::butterflies: butterflies (data, step.stage, step.begin, step.end, turnSign); break;
    }
}

void StagedRealFft::inverseStep (float* data, int index) const noexcept
{
    run (inverse[(size_t) index], data, 1.0f);
}

void StagedRealFft::forwardStep (float* data, int index) const noexcept
{
    run (forward[(size_t) index], data, -1.0f);
}

void StagedRealFft::performForward (float* data) const noexcept
{
    for (int i = 0; i < forwardSteps(); ++i)
        forwardStep (data, i);
}

void StagedRealFft::performInverse (float* data) const noexcept
{
    for (int i = 0; i < inverseSteps(); ++i)
        inverseStep (data, i);
}
} // namespace nam
