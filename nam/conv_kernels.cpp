#include "nam/conv_kernels.h"

#include <Eigen/Dense>

#include <array>

namespace nam::kernels
{
namespace
{
// out(:, t) = start(:, t) + W x(:, t) for a panel of exactly Rows rows of W, whose columns lie weightStride apart.
template <int Rows>
void multiplyFixed (float* out, long outStride, const float* weights, long weightStride, long inner, const float* in,
                    long inStride, long frames, const Start& start)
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
            const ConstColumnMap w (weights + j * weightStride);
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
            a.noalias() += ConstColumnMap (weights + j * weightStride) * x[j];
        ColumnMap (out + t * outStride) = a;
    }
}

using PanelKernel = void (*) (float*, long, const float*, long, long, const float*, long, long, const Start&);

struct Panel
{
    long rows;
    PanelKernel kernel;
};

// Widest first. The common widths of the WaveNet family are one panel each; any other width is cut into
// panels from this list, so every product runs here and none needs the workspace a general matrix product
// allocates for wide shapes. No 20: its last vector would be half full, and as 16 + 4 it runs in 0.57 of the
// time (12, whose split is 8 + 4, is faster whole).
constexpr Panel kPanels[] = { { 32, multiplyFixed<32> }, { 24, multiplyFixed<24> },
                              { 16, multiplyFixed<16> }, { 12, multiplyFixed<12> }, { 8, multiplyFixed<8> },
                              { 6, multiplyFixed<6> },   { 4, multiplyFixed<4> },   { 3, multiplyFixed<3> },
                              { 2, multiplyFixed<2> },   { 1, multiplyFixed<1> } };
constexpr long kWidestPanel = kPanels[0].rows;

// The panel each remaining width starts with, looked up: a search whose length changes from call to call
// costs small layers more in mispredicted branches than their products.
constexpr auto kPanelFor = [] {
    std::array<unsigned char, kWidestPanel + 1> table {};
    for (long width = 1; width <= kWidestPanel; ++width)
    {
        unsigned char i = 0;
        while (kPanels[i].rows > width)
            ++i;
        table[(size_t) width] = i;
    }
    return table;
}();
} // namespace

void multiply (float* out, long outStride, const float* weights, long rows, long inner, const float* in, long inStride,
               long frames, const Start& start)
{
    for (long row = 0; row < rows;)
    {
        const long remaining = rows - row;
        const Panel* panel = kPanels + (remaining >= kWidestPanel ? 0 : kPanelFor[(size_t) remaining]);
        // Field by field: callers build `start` one field at a time, and a copy of it whole read those fresh
        // stores in wide loads that missed store forwarding, a stall as long as a small panel's product.
        Start part;
        part.accumulate = start.accumulate;
        part.bias = start.bias ? start.bias + row : nullptr;
        part.addend = start.addend ? start.addend + row : nullptr;
        part.addendStride = start.addendStride;
        panel->kernel (out + row, outStride, weights + row, rows, inner, in, inStride, frames, part);
        row += panel->rows;
    }
}
} // namespace nam::kernels
