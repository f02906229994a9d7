/*
 * Checks the WaveNet engine from a single layer up to whole captures. Layer tests cover weight
 * counts, refusals, gating and the agreement of two vector kernels; model tests build from JSON
 * and weights, Reset with a block size and run a signal. Correct output is judged against
 * ReferenceWaveNet, a slow second implementation, while other tests compare the engine with itself
 * under different block sizes or weights. Order matters there: Reset comes before process, and two
 * compared runs must have consumed the same frames, silence included.
 */
#include "NamTestSupport.h"
#include "WaveNetFixtures.h"

#include "nam/get_dsp.h"
#include "nam/wavenet.h"
#include "nam/wavenet_config.h"
#include "nam/wavenet_plain_layer.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace wavenet_fixtures;
using nam::wavenet::LayerParams;
using nam::wavenet::detail::Layer;
using nlohmann::json;

namespace
{
// A legal layer from which the refusal tests change one or two fields. The bottleneck equals the
// channels, so switching layer1x1 off is not an error by itself.
LayerParams standardLayer (nam::wavenet::GatingMode mode)
{
    LayerParams p;
    p.condition_size = 1;
    p.channels = 16;
    p.bottleneck = 16;
    p.kernel_size = 3;
    p.dilation = 1;
    p.activation = nam::activations::ActivationConfig::simple (nam::activations::ActivationType::Tanh);
    p.gating_mode = mode;
    p.secondary_activation = nam::activations::ActivationConfig::simple (nam::activations::ActivationType::Sigmoid);
    return p;
}

// Runs the JSON parser and then create, so parse errors and weight mismatches both reach the
// caller as exceptions.
std::unique_ptr<nam::DSP> buildModel (const json& config, std::vector<float> weights)
{
    return nam::wavenet::parse_config_json (config, -1.0).create (std::move (weights), -1.0);
}

/**
    The standard shape written the plain way: one frame at a time, every tap read from a full history,
    std::tanh, weights taken in file order. Nothing is shared with the engine's code.
*/
class ReferenceWaveNet
{
public:
    // Reads the weights with pos as the single cursor, so the order of the statements is the file
    // layout: rechannel, then per layer the convolution, bias, mixin, 1x1 and its bias, then head
    // and head bias, and one head scale at the very end. Reordering them would still consume the
    // right number of weights but give wrong output.
    ReferenceWaveNet (const std::vector<ArrayShape>& shape, const std::vector<float>& weights) : arrays (shape)
    {
        size_t pos = 0;
        // Fills the matrix row by row. The explicit loops are needed because Eigen stores a
        // MatrixXf column by column, so a straight copy would put the values in the wrong places.
        auto take = [&] (Eigen::Index rows, Eigen::Index cols) {
            Eigen::MatrixXf m (rows, cols);
            for (Eigen::Index r = 0; r < rows; ++r)
                for (Eigen::Index c = 0; c < cols; ++c)
                    m (r, c) = weights[pos++];
            return m;
        };
        for (const auto& a : shape)
        {
            ArrayWeights w;
            w.rechannel = take (a.channels, a.inputSize);
            for (size_t l = 0; l < a.dilations.size(); ++l)
            {
                LayerWeights lw;
                lw.taps.assign ((size_t) a.kernelSize, Eigen::MatrixXf (a.channels, a.channels));
                // The tap is the innermost index of the weights: with kernel 3 the first three
                // values are taps 0, 1 and 2 for output 0 from input 0.
                for (int r = 0; r < a.channels; ++r)
                    for (int c = 0; c < a.channels; ++c)
                        for (int k = 0; k < a.kernelSize; ++k)
                            lw.taps[(size_t) k] (r, c) = weights[pos++];
                lw.bias = take (a.channels, 1);
                lw.mixin = take (a.channels, 1);
                lw.out = take (a.channels, a.channels);
                lw.outBias = take (a.channels, 1);
                w.layers.push_back (lw);
            }
            w.head = take (a.headSize, a.channels);
            // Without a head bias no weights are consumed; the zero vector lets step add a bias in
            // either case.
            w.headBias = a.headBias ? take (a.headSize, 1) : Eigen::MatrixXf::Zero (a.headSize, 1);
            weightsPerArray.push_back (w);
        }
        headScale = weights[pos++];
        // Weights left over mean that the layout read here and the caller's count disagree.
        EXPECT_EQ (pos, weights.size());
        // Holds one list of past inputs per layer. It is no ring buffer: a step appends one vector
        // to each list and drops nothing, so memory grows with the frames played.
        history.resize (shape.size());
        for (size_t a = 0; a < shape.size(); ++a)
            history[a].resize (shape[a].dilations.size());
    }

    // Advances the network by one frame, and must be called once per frame in order because it
    // appends to the histories. x carries the residual path through layers and arrays, while
    // headSum gathers the activations beside it.
    float step (float sample)
    {
        Eigen::VectorXf input = Eigen::VectorXf::Constant (1, sample);
        Eigen::VectorXf headSum;
        for (size_t a = 0; a < arrays.size(); ++a)
        {
            const auto& shape = arrays[a];
            const auto& w = weightsPerArray[a];
            Eigen::VectorXf x = w.rechannel * input;
            // Only the first array starts from zero. A later one goes on adding to the head output
            // of the array before, which is why that headSize must equal its channels.
            if (a == 0)
                headSum = Eigen::VectorXf::Zero (shape.channels);
            for (size_t l = 0; l < shape.dilations.size(); ++l)
            {
                auto& past = history[a][l];
                // Pushed before the taps are read, so that the newest tap finds the current frame
                // at the back of the list.
                past.push_back (x);
                const auto& lw = w.layers[l];
                // The mixin receives the raw input sample in every layer, not the rechannelled
                // signal.
                Eigen::VectorXf z = lw.bias + lw.mixin * sample;
                for (int k = 0; k < shape.kernelSize; ++k)
                {
                    // The last tap is the current frame. Kernel 3 with dilation 4 looks back 8, 4
                    // and 0 frames for k = 0, 1 and 2.
                    const long back = (long) (shape.kernelSize - 1 - k) * shape.dilations[l];
                    const long index = (long) past.size() - 1 - back;
                    // Frames before the first step count as zero input and add nothing.
                    if (index >= 0)
                        z += lw.taps[(size_t) k] * past[(size_t) index];
                }
                z = z.unaryExpr ([] (float v) { return std::tanh (v); });
                // The head path takes the activation before the 1x1, the residual path after it,
                // so these two lines must both see the same z.
                headSum += z;
                x = x + lw.out * z + lw.outBias;
            }
            // Brings the sum from channels down to headSize rows, 16 to 8 in the first standard
            // array.
            headSum = w.head * headSum + w.headBias;
            input = x;
        }
        return headScale * headSum (0);
    }

private:
    struct LayerWeights
    {
        std::vector<Eigen::MatrixXf> taps;
        Eigen::MatrixXf bias, mixin, out, outBias;
    };
    struct ArrayWeights
    {
        Eigen::MatrixXf rechannel;
        std::vector<LayerWeights> layers;
        Eigen::MatrixXf head, headBias;
    };
    std::vector<ArrayShape> arrays;
    std::vector<ArrayWeights> weightsPerArray;
    std::vector<std::vector<std::vector<Eigen::VectorXf>>> history;
    float headScale = 1.0f;
};
} // namespace

TEST (WaveNetLayer, WeightCounts)
{
    EXPECT_EQ (Layer (standardLayer (nam::wavenet::NONE)).get_weight_count(), 1072);
    // Gating doubles the outputs of the convolution and the mixin to 32, while the 1x1 still sees
    // 16: 1536 + 32, then 32, then 256 + 16 give 1872.
    EXPECT_EQ (Layer (standardLayer (nam::wavenet::GATED)).get_weight_count(), 1872);
}

TEST (WaveNetLayer, RefusedShapes)
{
    auto bottleneck = standardLayer (nam::wavenet::NONE);
    // The bottleneck is refused only in combination with an inactive layer1x1, as nothing then
    // maps 8 activations back to the 16 channels of the residual.
    bottleneck.layer1x1.active = false;
    bottleneck.bottleneck = 8;
    EXPECT_EQ (nam_test::error_of ([&] { Layer layer (bottleneck); }),
               "When layer1x1.active is false, bottleneck (8) must equal channels (16)");

    auto layerFilm = standardLayer (nam::wavenet::NONE);
    layerFilm.layer1x1.active = false;
    layerFilm.layer1x1_post_film.active = true;
    EXPECT_EQ (nam_test::error_of ([&] { Layer layer (layerFilm); }),
               "layer1x1_post_film cannot be active when layer1x1 is not active");

    auto headFilm = standardLayer (nam::wavenet::NONE);
    headFilm.head1x1_post_film.active = true;
    EXPECT_EQ (nam_test::error_of ([&] { Layer layer (headFilm); }), "Do not use post-head 1x1 FiLM if there is no head 1x1");

    auto groups = standardLayer (nam::wavenet::NONE);
    groups.groups_input = 0;
    EXPECT_EQ (nam_test::error_of ([&] { Layer layer (groups); }), "numGroups (0) must be >= 1");

    // Both activations are null here, and the expected text is about the channel count of 0.
    EXPECT_EQ (nam_test::error_of ([] {
                   nam::gating_activations::GatingActivation gate (nullptr, nullptr, 0);
               }),
               "GatingActivation: number of input channels must be positive");
}

// The fused layer pass for AVX-512, which the engine picks on a processor that has it, against the pass every
// processor runs: a capture must sound the same on both. The inputs reach the tanh's clamp (loud frames) and its
// identity near zero (silent frames over a bias of almost nothing); the block ends on frames
// that both passes take in smaller groups and singly.
TEST (WaveNetLayer, WideVectorPassMatchesThePortablePass)
{
    using namespace nam::wavenet::detail;
    if (! processorHasWideVectors())
        GTEST_SKIP() << "no AVX-512 on this processor";
    // 94 frames leave 2, 6 or 14 over when taken by 4, 8 or 16, which gives the block its uneven
    // end.
    constexpr int frames = 94, taps = 3, dilation = 2;
    for (int channels : { 8, 16 })
        for (int conditionSize : { 1, 2 })
        {
            SCOPED_TRACE (testing::Message() << channels << " channels, condition of " << conditionSize);
            const int c = channels;
            // One buffer holds a c * c matrix per tap, then the 1x1 matrix, then the c *
            // conditionSize mixin. The offsets set on pass below rely on this order.
            const auto weights = randomWeights ((long) (taps + 1) * c * c + c * conditionSize, 11, 0.5f);
            // The history is (3 - 1) * 2 = 4 frames longer than the block, because output frame f
            // reads history frames f, f + 2 and f + 4 through the three taps.
            auto history = randomWeights ((long) (frames + (taps - 1) * dilation) * c, 12, 2.0f);
            auto condition = randomWeights ((long) frames * conditionSize, 13, 1.0f);
            // The offset of 4 frames addresses the newest tap. Values within 2 become values
            // within 20, enough to drive the tanh to its limit.
            for (int f = 20; f < 24; ++f) // loud
                for (int j = 0; j < c; ++j)
                    history[(size_t) ((f + (taps - 1) * dilation) * c + j)] *= 10.0f;
            // All three taps must read zero, so history frames 40 to 51 are cleared, and the
            // condition of frames 40 to 47 as well. The bias is then the whole input of the
            // activation.
            for (int f = 40; f < 48; ++f) // silent in every tap
            {
                for (int k = 0; k < taps; ++k)
                    for (int j = 0; j < c; ++j)
                        history[(size_t) ((f + k * dilation) * c + j)] = 0.0f;
                for (int j = 0; j < conditionSize; ++j)
                    condition[(size_t) (f * conditionSize + j)] = 0.0f;
            }
            // The first c values are the convolution bias, the next c the bias of the 1x1.
            auto biases = randomWeights (2L * c, 14, 0.1f);
            // For an input this small tanh rounds to the input itself, so the exact comparison at
            // frame 44, channel 0, can expect the bias back.
            biases[0] = 1.0e-4f;
            const auto headStart = randomWeights ((long) frames * c, 15);

            std::vector<const float*> tapWeights, tapInputs;
            for (int k = 0; k < taps; ++k)
            {
                tapWeights.push_back (weights.data() + k * c * c);
                tapInputs.push_back (history.data() + k * dilation * c);
            }
            PlainLayerPass pass;
            pass.frames = frames;
            pass.taps = taps;
            pass.tapWeights = tapWeights.data();
            pass.tapInputs = tapInputs.data();
            pass.convBias = biases.data();
            pass.mixinWeights = weights.data() + (taps + 1) * c * c;
            pass.condition = condition.data();
            pass.conditionStride = conditionSize;
            pass.conditionSize = conditionSize;
            // The newest tap is the layer's current input, so the residual path reads the same
            // memory and no extra copy is needed.
            pass.residual = tapInputs.back();
            pass.residualStride = c;
            pass.layer1x1Weights = weights.data() + taps * c * c;
            pass.layer1x1Bias = biases.data() + c;

            struct Outputs
            {
                std::vector<float> activated, head, next;
            };
            // Points the shared pass at new buffers for each run. headStart is copied each time,
            // so what one kernel writes into the head sum cannot reach the other.
            const auto run = [&] (PlainLayerKernel kernel) {
                Outputs out { std::vector<float> ((size_t) (frames * c)), headStart,
                              std::vector<float> ((size_t) (frames * c)) };
                pass.activated = out.activated.data();
                pass.headSum = out.head.data();
                pass.next = out.next.data();
                kernel (pass);
                return out;
            };
            const auto wide = run (widePlainLayerKernel (c));
            const auto portable = run (portablePlainLayerKernel (c));
            float loudest = 0.0f;
            for (int i = 20 * c; i < 24 * c; ++i)
                loudest = std::max (loudest, std::fabs (wide.activated[(size_t) i]));
            // Guards the test data: if the loud frames did not saturate, the clamp would go
            // untested and the comparison below would still pass.
            EXPECT_GT (loudest, 0.99999f);
            EXPECT_EQ (wide.activated[(size_t) (44 * c)], 1.0e-4f);
            // The allowance grows with the value, from 1e-6 near zero to 3e-6 at a magnitude of 2.
            for (const auto& [a, b] : { std::pair { &wide.activated, &portable.activated },
                                        std::pair { &wide.head, &portable.head },
                                        std::pair { &wide.next, &portable.next } })
                for (size_t i = 0; i < a->size(); ++i)
                    ASSERT_NEAR ((*a)[i], (*b)[i], 1e-6f * (1.0f + std::fabs ((*b)[i]))) << "value " << i;
        }
}

TEST (WaveNetLayer, GatedAndBlendedActivations)
{
    using nam::activations::Activation;
    using nam::activations::ActivationConfig;
    using nam::activations::ActivationType;
    auto tanh = Activation::get_activation (ActivationConfig::simple (ActivationType::Tanh));
    auto sigmoid = Activation::get_activation (ActivationConfig::simple (ActivationType::Sigmoid));
    auto zero = Activation::get_activation (ActivationConfig::simple (ActivationType::ReLU));

    Eigen::MatrixXf z (4, 3);
    // The values fill the matrix row by row: rows 0 and 1 are the signal, rows 2 and 3 control it.
    z << 0.5f, -1, 2, 0.1f, 0.3f, -0.2f, 1, -2, 0.5f, -1, 3, 0;
    Eigen::MatrixXf gatedZ = z;
    nam::gating_activations::GatingActivation gate (tanh, sigmoid, 2);
    // The output is the top half of the input itself, so this also covers the overlapping case,
    // and the expected values are computed from the untouched z. For row 0, column 0: tanh (0.5) /
    // (1 + exp (-1)) is about 0.462 * 0.731 = 0.338.
    gate.apply (gatedZ, gatedZ.topRows (2));
    for (int r = 0; r < 2; ++r)
        for (int t = 0; t < 3; ++t)
            EXPECT_NEAR (gatedZ (r, t), std::tanh (z (r, t)) / (1.0f + std::exp (-z (r + 2, t))), 1e-6f);

    // ReLU of the negative-or-zero bottom half gives alpha = 0: the raw top half comes through.
    Eigen::MatrixXf blendedZ = z;
    blendedZ.bottomRows (2) = -blendedZ.bottomRows (2).cwiseAbs();
    // Declared as a matrix to force a copy; a view would follow the rows that apply writes into.
    const Eigen::MatrixXf raw = blendedZ.topRows (2);
    nam::gating_activations::BlendingActivation blend (tanh, zero, 2);
    blend.apply (blendedZ, blendedZ.topRows (2));
    EXPECT_TRUE (blendedZ.topRows (2).isApprox (raw));
}

TEST (WaveNet, ReceptiveFieldAndWeightMismatch)
{
    const auto shape = standardShape();
    const long count = weightCount (shape);
    // The first array takes 16 + 10 * 1072 + 128 = 10864 weights and the second 128 + 10 * 280 + 9
    // = 2937; the head scale is one more.
    ASSERT_EQ (count, 13802);
    auto model = buildModel (configJson (shape), randomWeights (count, 1));
    // The dilations of each array sum to 1023 and kernel 3 looks back twice the dilation: 2 * 1023
    // * 2 + 1 = 4093.
    EXPECT_EQ (model->GetPrewarmSamples(), 4093);
    EXPECT_EQ (model->GetInputChannelCount(), 1);
    EXPECT_EQ (model->GetOutputChannelCount(), 1);

    // A count that is off by one is refused in both directions, with different messages: a short
    // vector runs out during assignment, a long one is noticed once 13802 weights have been
    // assigned.
    EXPECT_EQ (nam_test::error_of ([&] { buildModel (configJson (shape), randomWeights (count - 1, 1)); }),
               "Weight mismatch: provided 13801 weights, but the model expects more.");
    EXPECT_EQ (nam_test::error_of ([&] { buildModel (configJson (shape), randomWeights (count + 1, 1)); }),
               "Weight mismatch: assigned 13802 weights, but 13803 were provided.");
}

// Every width of the fused plain layers (4, 8, 16, 24, 32) and the separate products (6, 12, 20), in blocks
// that end on frames a fused pass takes one at a time.
TEST (WaveNet, MatchesAPerSampleReference)
{
    // The last two entries are short stacks for the widths 24, 32 and 20; the final one also sets
    // kernelSize to 2 through the sixth initialiser.
    const std::vector<std::vector<ArrayShape>> shapes {
        standardShape(),
        featherShape(),
        liteShape(),
        { { 1, 24, 32, false, powersOfTwo (4) }, { 24, 32, 1, true, powersOfTwo (3) } },
        { { 1, 20, 1, true, powersOfTwo (4), 2 } },
    };
    for (size_t s = 0; s < shapes.size(); ++s)
    {
        SCOPED_TRACE (s);
        const auto& shape = shapes[s];
        const auto weights = randomWeights (weightCount (shape), 3, 0.25f);
        auto model = buildModel (configJson (shape), weights);
        model->Reset (48000.0, 333);
        // Prewarm on silence settles the model; the reference starts from the same silent history.
        ReferenceWaveNet reference (shape, weights);
        // Biases make the layers answer even to silence, so the reference needs a full receptive
        // field of zero frames to settle, 4093 for the standard shape. Without this loop the first
        // compared frames would differ.
        for (int i = 0; i < model->GetPrewarmSamples(); ++i)
            reference.step (0.0f);
        // Blocks of 333 split 3000 frames into nine full blocks and a last one of 3.
        const auto signal = testSignal (3000);
        const auto output = runInBlocks (*model, signal, 333);
        double worst = 0.0;
        // step changes the reference, so exactly one call per frame keeps it lined up with the
        // output.
        for (size_t i = 0; i < signal.size(); ++i)
            worst = std::max (worst, (double) std::fabs (output[i] - reference.step (signal[i])));
        EXPECT_LT (worst, 1e-5);
    }
}

TEST (WaveNet, LastWeightIsTheHeadScale)
{
    const std::vector<ArrayShape> shape { { 1, 2, 1, true, { 1, 2 } } };
    auto weights = randomWeights (weightCount (shape), 5);
    auto reference = buildModel (configJson (shape), weights);
    // Scales of 0.5 and 1 differ by a power of two, so halving is exact in floating point and the
    // outputs can be compared with EXPECT_EQ.
    weights.back() = 0.5f;
    auto config = configJson (shape);
    // A contradicting head_scale in the JSON must have no effect, as the last weight decides.
    config["head_scale"] = 123.0;
    auto halved = buildModel (config, weights);
    weights.back() = 1.0f;
    auto full = buildModel (configJson (shape), weights);
    for (auto* model : { halved.get(), full.get() })
        model->Reset (48000.0, 64);
    const auto signal = testSignal (64);
    const auto a = runInBlocks (*halved, signal, 64);
    const auto b = runInBlocks (*full, signal, 64);
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ (a[i], 0.5f * b[i]);
}

TEST (WaveNet, CachedPrewarmEqualsFullPrewarm)
{
    const auto shape = standardShape();
    auto model = buildModel (configJson (shape), randomWeights (weightCount (shape), 9));
    // The model is prewarmed as part of Reset, so first is recorded from the settled state that
    // prewarm has to restore later.
    model->Reset (48000.0, 256);
    const auto signal = testSignal (512);
    const auto first = runInBlocks (*model, signal, 256);

    // Called before the counter starts, so that work on the buffers is not charged to prewarm.
    model->SetMaxBufferSize (256);
    {
        // The inner block ends the count before runInBlocks allocates its own vectors.
        testing_support::ScopedAllocationCounter allocations;
        model->prewarm();
        EXPECT_EQ (allocations.count(), 0u) << "a cached prewarm only refills the histories";
    }
    // Playing has filled the histories with signal, so matching output shows that prewarm replaced
    // all of the state that matters.
    const auto second = runInBlocks (*model, signal, 256);
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_NEAR (first[i], second[i], 1e-6f);
}

TEST (WaveNet, PReLUWithFewerSlopesThanChannelsIgnoresBlockSize)
{
    // Two slopes on three channels: the slope must follow the channel, not the position in a run.
    const std::vector<ArrayShape> shape { { 1, 3, 1, true, { 1, 2, 4 } } };
    const json prelu { { "type", "PReLU" }, { "negative_slopes", { 0.05, 0.4 } } };
    auto config = configJson (shape);
    config["layers"][0]["activation"] = prelu;
    const auto weights = randomWeights (weightCount (shape), 11, 0.8f);
    const auto signal = testSignal (1000);

    // One block over the whole signal serves as the yardstick for the smaller sizes.
    auto whole = buildModel (config, weights);
    whole->Reset (48000.0, (int) signal.size());
    const auto expected = runInBlocks (*whole, signal, (int) signal.size());
    // Were slopes dealt out by position in a run of three-channel frames, channel 0 would get the
    // first slope in frame 0 and the second in frame 1, at position 3. Blocks of one frame would
    // restart at the first slope each time, and the outputs would part.
    for (int blockSize : { 1, 7, 333 })
    {
        SCOPED_TRACE (blockSize);
        auto model = buildModel (config, weights);
        model->Reset (48000.0, blockSize);
        const auto output = runInBlocks (*model, signal, blockSize);
        for (size_t i = 0; i < signal.size(); ++i)
            ASSERT_NEAR (output[i], expected[i], 1e-6f) << "frame " << i;
    }
}

TEST (WaveNet, ProcessDoesNotAllocate)
{
    const auto shape = standardShape();
    auto model = buildModel (configJson (shape), randomWeights (weightCount (shape), 13));
    model->Reset (48000.0, 512);
    // The buffers are made before the counter starts, and process is called directly because
    // runInBlocks allocates.
    auto signal = testSignal (512);
    std::vector<float> output (signal.size());
    float* in = signal.data();
    float* out = output.data();
    testing_support::ScopedAllocationCounter allocations;
    // None of the sizes exceeds the 512 given to Reset. Each call starts again at the beginning of
    // the signal, as only the allocation count is checked.
    for (int frames : { 512, 17, 1, 300 })
        model->process (&in, &out, frames);
    EXPECT_EQ (allocations.count(), 0u);
}

TEST (WaveNet, ModelStructureErrors)
{
    using nam::wavenet::HeadParams;
    const std::vector<ArrayShape> shape { { 1, 4, 1, true, { 1, 2 } } };
    const auto config = nam::wavenet::parse_config_json (configJson (shape), -1.0);
    const auto weights = randomWeights (weightCount (shape), 1);
    // Returns a callable for error_of. withHead and head are parameters that end with this call,
    // so the inner lambda copies them; config and weights outlive it and are held by reference.
    auto make = [&] (bool withHead, std::optional<HeadParams> head) {
        return [&, withHead, head] {
            nam::wavenet::WaveNet model (1, config.layer_array_params, 1.0f, withHead, head, weights, nullptr, -1.0);
        };
    };
    HeadParams head;
    head.in_channels = 8;
    head.kernel_sizes = { 1 };
    EXPECT_EQ (nam_test::error_of (make (true, head)), "WaveNet head in_channels (8) must match last layer array head_size (1)");
    EXPECT_EQ (nam_test::error_of (make (false, head)), "WaveNet: head configuration provided but with_head is false");
    EXPECT_EQ (nam_test::error_of (make (true, std::nullopt)), "WaveNet: with_head is true but head configuration is missing");
    EXPECT_EQ (nam_test::error_of ([&] {
                   nam::wavenet::WaveNet model (1, {}, 1.0f, false, std::nullopt, weights, nullptr, -1.0);
               }),
               "WaveNet requires at least one layer array");

    // The first array hands on a head of 8 while the second now has 6 channels. The empty weight
    // list shows that the chain is checked before weights are missed.
    auto chained = standardShape();
    chained[1].channels = 6;
    EXPECT_EQ (nam_test::error_of ([&] { buildModel (configJson (chained), {}); }),
               "channels of layer 1 (6) doesn't match head_size of preceding layer (8!\n");
}

TEST (WaveNet, PostStackHead)
{
    const std::vector<ArrayShape> shape { { 1, 4, 2, true, { 1, 2 } } };
    auto config = configJson (shape);
    config["head"] = { { "channels", 3 }, { "out_channels", 1 }, { "kernel_sizes", { 2, 1 } }, { "activation", "ReLU" } };
    // Head convolutions: 2 -> 3 with two taps, then 3 -> 1.
    const long count = weightCount (shape) + (3 * 2 * 2 + 3) + (3 + 1);
    auto model = buildModel (config, randomWeights (count, 4));
    // The two-tap head convolution adds one frame of look-back and the single-tap one adds none,
    // so the total is 8.
    EXPECT_EQ (model->GetPrewarmSamples(), 1 + 2 + 4 + 1);
    model->Reset (48000.0, 64);
    for (float v : runInBlocks (*model, testSignal (200), 64))
        EXPECT_TRUE (std::isfinite (v));
}

TEST (WaveNet, RealCapturesLoadAndPlay)
{
    const auto folder = std::filesystem::path (TARVOLEN_TESTDATA) / "nam";
    const auto signal = testSignal (9000);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator (folder))
    {
        if (entry.path().extension() != ".nam")
            continue;
        SCOPED_TRACE (entry.path().filename().string());
        ++files;
        std::vector<std::vector<float>> outputs;
        // The 9000 frames end in last blocks of 40, 9 and 808 for these sizes.
        for (int blockSize : { 64, 333, 4096 })
        {
            // With prewarm off the three runs begin from an unsettled state, so the start-up
            // frames are compared as well.
            auto model = nam::get_dsp (entry.path(), nam::DspLoadOptions { .prewarm_on_reset = false });
            model->Reset (48000.0, blockSize);
            outputs.push_back (runInBlocks (*model, signal, blockSize));
        }
        for (size_t i = 0; i < signal.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (outputs[0][i])) << "frame " << i;
            ASSERT_NEAR (outputs[1][i], outputs[0][i], 1e-5f) << "frame " << i;
            ASSERT_NEAR (outputs[2][i], outputs[0][i], 1e-5f) << "frame " << i;
        }
        float loudest = 0.0f;
        for (float v : outputs[0])
            loudest = std::max (loudest, std::fabs (v));
        EXPECT_GT (loudest, 1e-3f) << "a capture fed a guitar-level signal makes sound";
    }
    // The lower bound keeps the test from passing on a folder that holds no captures.
    EXPECT_GE (files, 6);
}

TEST (WaveNet, FiLMGatedAndHeadOneByOneLayersIgnoreBlockSize)
{
    // Every optional stage of a layer at once: the slower general paths must keep their state across
    // blocks exactly like the common path.
    const std::vector<ArrayShape> shape { { 1, 4, 2, true, { 1, 3 } } };
    auto config = configJson (shape);
    // A reference into the layers array. The push_back further down can move its elements, so
    // layer must not be used after that point.
    auto& layer = config["layers"][0];
    // One mode per dilation, so that both two-part activations run in the same array.
    layer["gating_mode"] = { "gated", "blended" };
    layer["bottleneck"] = 2;
    layer["head1x1"] = { { "active", true }, { "out_channels", 3 }, { "groups", 1 } };
    layer["head"] = { { "out_channels", 2 }, { "kernel_size", 2 }, { "bias", true } };
    layer.erase ("head_size");
    for (const char* film : { "conv_pre_film", "conv_post_film", "input_mixin_pre_film", "input_mixin_post_film",
                              "activation_pre_film", "activation_post_film", "layer1x1_post_film", "head1x1_post_film" })
        layer[film] = json::object();
    // The second array takes the first one's 4 channels as input, and its 2 channels equal the
    // first head's out_channels. With layer1x1 off the bottleneck must equal the channels, which
    // it does by default when the key is left out.
    config["layers"].push_back ({ { "input_size", 4 }, { "condition_size", 1 }, { "channels", 2 }, { "head_size", 1 },
                                  { "head_bias", true }, { "kernel_size", 2 }, { "dilations", { 2 } },
                                  { "activation", { { "type", "LeakyHardtanh" } } }, { "layer1x1", { { "active", false }, { "groups", 1 } } },
                                  { "head1x1", { { "active", true }, { "out_channels", 2 }, { "groups", 1 } } } });
    const auto parsed = nam::wavenet::parse_config_json (config, -1.0);
    // weightCount covers plain layers only, so the size is asked of LayerArray itself; the 1 is
    // the head scale.
    long count = 1;
    for (const auto& params : parsed.layer_array_params)
        count += nam::wavenet::detail::LayerArray (params).get_weight_count();
    const auto weights = randomWeights (count, 21, 0.5f);
    const auto signal = testSignal (400);

    std::vector<float> expected;
    // 400 has to stay first: that run takes the signal in one block and becomes the yardstick for
    // the others.
    for (int blockSize : { 400, 1, 7, 64 })
    {
        SCOPED_TRACE (blockSize);
        auto model = buildModel (config, weights);
        model->Reset (48000.0, blockSize);
        const auto output = runInBlocks (*model, signal, blockSize);
        // Holds in the first round alone, where the output is checked to be finite and kept
        // instead of compared.
        if (expected.empty())
        {
            expected = output;
            for (float v : output)
                ASSERT_TRUE (std::isfinite (v));
            continue;
        }
        for (size_t i = 0; i < signal.size(); ++i)
            ASSERT_NEAR (output[i], expected[i], 1e-5f) << "frame " << i;
    }
}
