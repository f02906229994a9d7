/*
 * Checks the convolution layers and the kernels beneath them against outputs small enough to work
 * out by hand. A test builds a layer, feeds it weights through an iterator the layer advances,
 * sets the buffer size, processes a block and then reads the output held inside the layer. That
 * order matters, because setting the buffer size clears the history that causal taps look back
 * into. The ring buffer is tested separately, since it supplies those past frames, and the raw
 * kernels are compared with Eigen's own matrix product.
 */
#include "NamTestSupport.h"

#include "nam/conv1d.h"
#include "nam/conv1x1.h"
#include "nam/conv_film.h"
#include "nam/conv_kernels.h"
#include "nam/conv_ring_buffer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace
{
// The layer moves the iterator past each weight it takes, so ending exactly at cend proves that it
// consumed the whole list and no more.
void load (nam::Conv1D& conv, const std::vector<float>& weights)
{
    nam::weights_it it = weights.cbegin();
    conv.set_weights_ (it);
    EXPECT_EQ (it, weights.cend());
}

/** Runs a single-channel signal through the convolution in blocks of blockSize. */
std::vector<float> convolve (nam::Conv1D& conv, const std::vector<float>& signal, int blockSize)
{
    // Setting the size clears the history, so one layer can be run repeatedly and each run starts
    // from silence.
    conv.SetMaxBufferSize (blockSize);
    std::vector<float> result;
    for (size_t start = 0; start < signal.size(); start += (size_t) blockSize)
    {
        // The last block may be short: 20 frames in blocks of 3 give six full blocks and one of 2.
        const int n = (int) std::min ((size_t) blockSize, signal.size() - start);
        Eigen::MatrixXf block = Eigen::Map<const Eigen::RowVectorXf> (signal.data() + start, n);
        conv.Process (block, n);
        for (int t = 0; t < n; ++t)
            result.push_back (conv.GetOutput() (0, t));
    }
    return result;
}
} // namespace

TEST (RingBuffer, RewindKeepsTheLookbackWindow)
{
    nam::RingBuffer ring;
    ring.SetMaxLookback (8);
    ring.Reset (1, 16);
    // Writing starts after the 8 lookback frames, so the first block already has silence to look
    // back on.
    EXPECT_EQ (ring.GetWritePosition(), 8);
    float next = 1.0f;
    for (int block = 0; block < 5; ++block)
    {
        Eigen::MatrixXf input (1, 16);
        for (int t = 0; t < 16; ++t)
            input (0, t) = next++;
        ring.Write (input, 16);
        EXPECT_EQ (ring.GetWritePosition(), 8) << "every block after the first rewinds first";
        // Reads the 8 frames before the write position. In the second block the input starts at
        // 17, so the history must be 9 to 16, carried over from the end of the first block.
        const auto history = ring.Read (8, 8);
        for (int t = 0; t < 8; ++t)
            EXPECT_EQ (history (0, t), block == 0 ? 0.0f : input (0, 0) - 8.0f + (float) t);
        ring.Advance (16);
    }
}

TEST (RingBuffer, NoLookbackRewindsToTheStart)
{
    nam::RingBuffer ring;
    ring.Reset (2, 4);
    Eigen::MatrixXf input = Eigen::MatrixXf::Ones (2, 4);
    ring.Write (input, 3);
    ring.Advance (3);
    ring.Write (input, 3);
    // Two writes of 3 frames exceed the 4-frame block size. With no lookback there is nothing to
    // carry over, so the position returns to 0 instead of staying at 3.
    EXPECT_EQ (ring.GetWritePosition(), 0);
}

TEST (Conv1D, DilatedImpulseTimingForAnyBlockSize)
{
    nam::Conv1D conv (1, 1, 2, 0, 4, 1);
    load (conv, { 0.25f, 0.75f }); // W_0, W_1
    std::vector<float> impulse (20, 0.0f);
    impulse[0] = 1.0f;
    // The output is 0.75 x[t] + 0.25 x[t - 4], as the last weight belongs to the newest frame.
    // Blocks of 1 and 3 are shorter than the dilation, so the delayed tap has to come from the
    // history; 64 holds the whole signal in one block.
    for (int blockSize : { 1, 3, 64 })
    {
        SCOPED_TRACE (blockSize);
        const auto out = convolve (conv, impulse, blockSize);
        for (size_t t = 0; t < out.size(); ++t)
            EXPECT_EQ (out[t], t == 0 ? 0.75f : (t == 4 ? 0.25f : 0.0f)) << "frame " << t;
    }
}

TEST (Conv1D, WeightLayouts)
{
    nam::Conv1D depthwise (2, 2, 3, 1, 1, 2);
    // With a group per channel, each channel has its own 3 taps and one bias: 2 x 3 + 2 = 8.
    EXPECT_EQ (depthwise.get_weight_count(), 8);
    load (depthwise, { 1, 2, 3, 4, 5, 6, 0.5f, -0.5f });
    depthwise.SetMaxBufferSize (4);
    // A constant input of (1, 10) settles to the sum of each channel's taps times its input, plus the bias.
    Eigen::MatrixXf input (2, 4);
    input.row (0).setConstant (1.0f);
    input.row (1).setConstant (10.0f);
    depthwise.Process (input, 4);
    // Channel 0 owns the first three weights: 1 + 2 + 3 + 0.5 = 6.5. Channel 1 owns the next
    // three: (4 + 5 + 6) x 10 - 0.5 = 149.5. At frame 0 the older taps still read silence, leaving
    // 3 + 0.5.
    EXPECT_FLOAT_EQ (depthwise.GetOutput() (0, 3), 6.5f);
    EXPECT_FLOAT_EQ (depthwise.GetOutput() (1, 3), 149.5f);
    EXPECT_FLOAT_EQ (depthwise.GetOutput() (0, 0), 3.5f) << "only the last tap sees the first frame";

    nam::Conv1D grouped (4, 6, 1, 1, 1, 2);
    // Each of the 6 outputs reads the 2 inputs of its group and adds a bias: 6 x 2 + 6 = 18.
    EXPECT_EQ (grouped.get_weight_count(), 18);
    std::vector<float> weights (18, 1.0f);
    load (grouped, weights);
    grouped.SetMaxBufferSize (1);
    Eigen::MatrixXf x (4, 1);
    x << 1, 2, 10, 20;
    grouped.Process (x, 1);
    Eigen::VectorXf expected (6);
    expected << 4, 4, 4, 31, 31, 31; // group 0 sees inputs 0..1, group 1 sees inputs 2..3
    EXPECT_TRUE (grouped.GetOutput().col (0).isApprox (expected));
}

TEST (Conv1D, RefusedShapes)
{
    struct Case
    {
        const char* name;
        // Construction is deferred in a function so that the exception is thrown inside error_of,
        // which turns it into the text to compare.
        std::function<void()> build;
        const char* message;
    };
    const Case cases[] = {
        { "in not divisible", [] { nam::Conv1D (3, 4, 3, 1, 1, 2); }, "in_channels (3) must be divisible by numGroups (2)" },
        { "out not divisible", [] { nam::Conv1x1 (4, 3, true, 2); }, "out_channels (3) must be divisible by numGroups (2)" },
        { "zero groups conv", [] { nam::Conv1D (4, 4, 3, 1, 1, 0); }, "numGroups (0) must be >= 1" },
        { "zero groups 1x1", [] { nam::Conv1x1 (4, 4, true, 0); }, "numGroups (0) must be >= 1" },
        { "negative groups film", [] { nam::FiLM (1, 4, true, -1); }, "numGroups (-1) must be >= 1" },
        { "zero kernel", [] { nam::Conv1D (1, 1, 0, 1, 1, 1); }, "Conv1D: kernel_size (0) must be >= 1" },
        { "zero dilation", [] { nam::Conv1D (1, 1, 3, 1, 0, 1); }, "Conv1D: dilation (0) must be >= 1" },
        { "zero channels", [] { nam::Conv1D (0, 1, 3, 1, 1, 1); }, "channel counts must be >= 1 (in_channels 0, out_channels 1)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (nam_test::error_of (c.build), c.message);
    }
}

TEST (Conv1D, PrewarmCacheRestoresTheSettledHistory)
{
    nam::Conv1D conv (1, 1, 3, 0, 2, 1);
    load (conv, { 1.0f, 10.0f, 100.0f });
    conv.SetMaxBufferSize (8);
    Eigen::MatrixXf block = Eigen::MatrixXf::Constant (1, 8, 0.5f);
    conv.Process (block, 8);
    // Three taps at dilation 2 look back 4 frames, so after 8 constant frames the history holds
    // nothing but 0.5 and is worth caching.
    conv.CacheStateAsPrewarmed();
    EXPECT_TRUE (conv.HasPrewarmCache());

    conv.SetMaxBufferSize (8);
    EXPECT_TRUE (conv.HasPrewarmCache()) << "resizing clears the history, not the cache";
    conv.PrewarmFromCache();
    Eigen::MatrixXf silence = Eigen::MatrixXf::Zero (1, 8);
    conv.Process (silence, 8);
    // The output is x[t - 4] + 10 x[t - 2] + 100 x[t]. Frame 0 of the silence still reads two
    // restored frames, frame 2 reads one, and at frame 4 the restored history has passed.
    EXPECT_FLOAT_EQ (conv.GetOutput() (0, 0), 0.5f * 11.0f);
    EXPECT_FLOAT_EQ (conv.GetOutput() (0, 2), 0.5f * 1.0f);
    EXPECT_FLOAT_EQ (conv.GetOutput() (0, 4), 0.0f);

    load (conv, { 1.0f, 10.0f, 100.0f });
    // Loading weights drops the cache, even when the values are the same as before.
    EXPECT_FALSE (conv.HasPrewarmCache());
}

TEST (Conv1x1, GroupedDepthwiseAndBias)
{
    nam::Conv1x1 dense (2, 3, true, 1);
    // The matrix is stored row by row with the biases last. Frame 0 of the input is (1, 1), so
    // output 0 is 1 + 2 + 0.5 = 3.5; frame 1 is (0, 1), giving 2 + 0.5.
    const std::vector<float> weights { 1, 2, 3, 4, 5, 6, 0.5f, 0.25f, -1 };
    nam::weights_it it = weights.cbegin();
    dense.set_weights_ (it);
    EXPECT_EQ (it, weights.cend());
    dense.SetMaxBufferSize (2);
    Eigen::MatrixXf x (2, 2);
    x << 1, 0, 1, 1;
    dense.process_ (x, 2);
    Eigen::MatrixXf expected (3, 2);
    expected << 3.5f, 2.5f, 7.25f, 4.25f, 10, 5;
    EXPECT_TRUE (dense.GetOutput().isApprox (expected));

    nam::Conv1x1 depthwise (3, 3, false, 3);
    EXPECT_EQ (depthwise.get_weight_count(), 3);
}

TEST (FiLM, ScaleAndShift)
{
    // Condition 1 -> scale (2, 3), shift (1, -1) through the biases alone.
    for (bool shift : { true, false })
    {
        SCOPED_TRACE (shift);
        nam::FiLM film (1, 2, shift, 1);
        // The condition maps to two scales, plus two shifts when enabled, and the biases follow
        // all the matrix weights. An input of 1 then gives 1 x 2 + 1 = 3 and 1 x 3 - 1 = 2.
        std::vector<float> weights = shift ? std::vector<float> { 0, 0, 0, 0, 2, 3, 1, -1 }
                                           : std::vector<float> { 0, 0, 2, 3 };
        nam::weights_it it = weights.cbegin();
        film.set_weights_ (it);
        EXPECT_EQ (it, weights.cend());
        film.SetMaxBufferSize (4);
        Eigen::MatrixXf input = Eigen::MatrixXf::Ones (2, 1);
        Eigen::MatrixXf condition = Eigen::MatrixXf::Ones (1, 1);
        film.Process (input, condition, 1);
        EXPECT_FLOAT_EQ (film.GetOutput() (0, 0), shift ? 3.0f : 2.0f);
        EXPECT_FLOAT_EQ (film.GetOutput() (1, 0), shift ? 2.0f : 3.0f);
    }
}

TEST (ConvKernels, MatchADenseProductForEveryRowCount)
{
    // Counts from 1 to 33 cover every remainder that grouping rows by up to 32 can leave, plus one
    // row beyond a full group of 32.
    for (int rows = 1; rows <= 33; ++rows)
    {
        SCOPED_TRACE (rows);
        // The stride is larger than the rows read, so stepping from frame to frame by inner
        // instead of stride would give wrong products.
        const int inner = 5, frames = 11, stride = 7;
        const Eigen::MatrixXf weights = Eigen::MatrixXf::Random (rows, inner);
        const Eigen::MatrixXf input = Eigen::MatrixXf::Random (stride, frames); // top `inner` rows are read
        const Eigen::VectorXf bias = Eigen::VectorXf::Random (rows);
        const Eigen::MatrixXf addend = Eigen::MatrixXf::Random (rows, frames);
        const Eigen::MatrixXf product = weights * input.topRows (inner);

        Eigen::MatrixXf out = Eigen::MatrixXf::Random (rows, frames);
        const Eigen::MatrixXf before = out;
        nam::kernels::Start accumulate;
        accumulate.accumulate = true;
        nam::kernels::multiply (out.data(), rows, weights.data(), rows, inner, input.data(), stride, frames, accumulate);
        EXPECT_TRUE (out.isApprox (before + product, 1e-5f));

        nam::kernels::Start withBias;
        withBias.bias = bias.data();
        withBias.addend = addend.data();
        withBias.addendStride = rows;
        // Here accumulate keeps its default, so the results of the previous call, still in out,
        // must be overwritten and not added to.
        nam::kernels::multiply (out.data(), rows, weights.data(), rows, inner, input.data(), stride, frames, withBias);
        EXPECT_TRUE (out.isApprox ((product + addend).colwise() + bias, 1e-5f));
    }
}
