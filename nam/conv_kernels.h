#pragma once

namespace nam::kernels
{
/** Where a product's result starts from before W x is added. */
struct Start
{
    bool accumulate = false;       // from out's current contents
    const float* bias = nullptr;   // plus one value per row
    const float* addend = nullptr; // from this matrix (rows x frames) instead of zero, unless accumulating
    long addendStride = 0;
};

/**
    out(:, t) = start(:, t) + W x(:, t) for t < frames. W is rows x inner, column-major with leading dimension
    rows; out and x are column-major with column strides outStride and inStride. Runs on register-blocked kernels
    of a few fixed row counts (wider W in panels of them) that read the operands in place, without the packing
    and the workspace a general matrix product needs, and fold the bias and the residual sum into the same pass.
    Allocates nothing, whatever the shape.
*/
void multiply (float* out, long outStride, const float* weights, long rows, long inner, const float* in, long inStride,
               long frames, const Start& start = {});
} // namespace nam::kernels
