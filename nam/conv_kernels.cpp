#include "nam/conv_kernels.h"

#include <Eigen/Dense>

namespace nam::kernels
{
namespace
{
using Matrix = Eigen::MatrixXf;
using Stride = Eigen::OuterStride<>;

template <int Rows>
void multiplyFixed (float* out, long outStride, const float* weights, long inner, const float* in, long inStride,
                    long frames, const Start& start)
{
    using Column = Eigen::Matrix<float, Rows, 1>;
    using ColumnMap = Eigen::Map<Column>;
    using ConstColumnMap = Eigen::Map<const Column>;
    Column bias = start.bias ? Column (ConstColumnMap (start.bias)) : Column (Column::Zero());
    auto initial = [&] (long t) -> Column {
        if (start.accumulate)
            return ColumnMap (out + t * outStride) + bias;
        if (start.addend)
            return ConstColumnMap (start.addend + t * start.addendStride) + bias;
        return bias;
    };
    long t = 0;
    // Four frames at a time: four independent accumulators hide the multiply-add latency, and each weight
    // column is loaded once for all four.
    for (; t + 4 <= frames; t += 4)
    {
        Column a0 = initial (t), a1 = initial (t + 1), a2 = initial (t + 2), a3 = initial (t + 3);
        const float* x0 = in + t * inStride;
        const float* x1 = x0 + inStride;
        const float* x2 = x1 + inStride;
        const float* x3 = x2 + inStride;
        for (long j = 0; j < inner; ++j)
        {
            const ConstColumnMap w (weights + j * Rows);
            a0.noalias() += w * x0[j];
            a1.noalias() += w * x1[j];
            a2.noalias() += w * x2[j];
            a3.noalias() += w * x3[j];
        }
        ColumnMap (out + t * outStride) = a0;
        ColumnMap (out + (t + 1) * outStride) = a1;
        ColumnMap (out + (t + 2) * outStride) = a2;
        ColumnMap (out + (t + 3) * outStride) = a3;
    }
    for (; t < frames; ++t)
    {
        Column a = initial (t);
        const float* x = in + t * inStride;
        for (long j = 0; j < inner; ++j)
            a.noalias() += ConstColumnMap (weights + j * Rows) * x[j];
        ColumnMap (out + t * outStride) = a;
    }
}

void multiplyGeneral (float* out, long outStride, const float* weights, long rows, long inner, const float* in,
                      long inStride, long frames, const Start& start)
{
    Eigen::Map<Matrix, 0, Stride> result (out, rows, frames, Stride (outStride));
    const Eigen::Map<const Matrix> w (weights, rows, inner);
    const Eigen::Map<const Matrix, 0, Stride> x (in, inner, frames, Stride (inStride));
    if (start.accumulate)
        result.noalias() += w * x;
    else if (start.addend)
    {
        result = Eigen::Map<const Matrix, 0, Stride> (start.addend, rows, frames, Stride (start.addendStride));
        result.noalias() += w * x;
    }
    else
        result.noalias() = w * x;
    if (start.bias)
        result.colwise() += Eigen::Map<const Eigen::VectorXf> (start.bias, rows);
}
} // namespace

void multiply (float* out, long outStride, const float* weights, long rows, long inner, const float* in, long inStride,
               long frames, const Start& start)
{
    switch (rows)
    {
        case 1: return multiplyFixed<1> (out, outStride, weights, inner, in, inStride, frames, start);
        case 2: return multiplyFixed<2> (out, outStride, weights, inner, in, inStride, frames, start);
        case 3: return multiplyFixed<3> (out, outStride, weights, inner, in, inStride, frames, start);
        case 4: return multiplyFixed<4> (out, outStride, weights, inner, in, inStride, frames, start);
        case 6: return multiplyFixed<6> (out, outStride, weights, inner, in, inStride, frames, start);
        case 8: return multiplyFixed<8> (out, outStride, weights, inner, in, inStride, frames, start);
        case 12: return multiplyFixed<12> (out, outStride, weights, inner, in, inStride, frames, start);
        case 16: return multiplyFixed<16> (out, outStride, weights, inner, in, inStride, frames, start);
        case 20: return multiplyFixed<20> (out, outStride, weights, inner, in, inStride, frames, start);
        case 24: return multiplyFixed<24> (out, outStride, weights, inner, in, inStride, frames, start);
        case 32: return multiplyFixed<32> (out, outStride, weights, inner, in, inStride, frames, start);
        default: return multiplyGeneral (out, outStride, weights, rows, inner, in, inStride, frames, start);
    }
}
} // namespace nam::kernels
