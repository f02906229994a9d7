/*
 * Supplies the WaveNet tests with model shapes, matching JSON, weight vectors of the right length,
 * a repeatable signal and a block-wise player. A list of ArrayShape is the shared starting point:
 * weightCount sizes the vector for randomWeights, configJson writes the same list as JSON, and
 * modelJson joins the two into a loadable object. A change to the layer layout has to reach
 * weightCount and configJson together, or models built from them fail with a weight mismatch.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <random>
#include <string>
#include <vector>

namespace wavenet_fixtures
{
/** One layer array of the common capture shape: tanh, not gated, layer 1x1 on, head kernel 1. */
struct ArrayShape
{
    // In a chain of arrays, inputSize equals the channels of the array before, and headSize equals
    // the channels of the array after.
    int inputSize;
    int channels;
    int headSize;
    bool headBias;
    std::vector<int> dilations;
    // Placed last with a default, so the usual five-value initialiser gives kernel 3.
    int kernelSize = 3;
};

// A count of 4 gives 1, 2, 4, 8 and a count of 0 an empty list. The count has to stay below 32 for
// the int shift.
inline std::vector<int> powersOfTwo (int count)
{
    std::vector<int> dilations;
    for (int i = 0; i < count; ++i)
        dilations.push_back (1 << i);
    return dilations;
}

/** The standard capture shape: (16 channels, head 8) then (8 channels, head 1), ten layers each. */
inline std::vector<ArrayShape> standardShape()
{
    return { { 1, 16, 8, false, powersOfTwo (10) }, { 16, 8, 1, true, powersOfTwo (10) } };
}

// The second array goes on where the first stops: 1 to 64, then 128 to 512, then 1 to 512 again.
// All dilations add up to 2046, as in standardShape, so the look-back is the same 4092 frames.
inline std::vector<ArrayShape> liteShape()
{
    std::vector<int> second { 128, 256, 512 };
    for (int d : powersOfTwo (10))
        second.push_back (d);
    return { { 1, 12, 6, false, powersOfTwo (7) }, { 12, 6, 1, true, second } };
}

// Narrows the lite shape and keeps its dilations. The four values have to change together, since 8
// is both the first channels and the second inputSize, and 4 both the first headSize and the
// second channels.
inline std::vector<ArrayShape> featherShape()
{
    auto shape = liteShape();
    shape[0].channels = 8;
    shape[0].headSize = 4;
    shape[1].inputSize = 8;
    shape[1].channels = 4;
    return shape;
}

inline long weightCount (const std::vector<ArrayShape>& arrays)
{
    // The 1 is the head scale, the last weight of a model.
    long count = 1;
    for (const auto& a : arrays)
    {
        const long c = a.channels, k = a.kernelSize;
        count += a.inputSize * c;
        // The terms are the convolution, its bias, the mixin for one condition input, the 1x1
        // matrix and its bias. For 16 channels and kernel 3: 768 + 16 + 16 + 256 + 16 = 1072 per
        // layer.
        count += (long) a.dilations.size() * (c * c * k + c + c + c * c + c);
        count += a.headSize * c + (a.headBias ? a.headSize : 0);
    }
    return count;
}

// A null head means no post-stack head. The head_scale of 0.02 is what the parser reports, but in
// a built model the last weight decides the scale.
inline nlohmann::json configJson (const std::vector<ArrayShape>& arrays, const char* activation = "Tanh")
{
    nlohmann::json layers = nlohmann::json::array();
    for (const auto& a : arrays)
        layers.push_back ({ { "input_size", a.inputSize },
                            { "condition_size", 1 },
                            { "head_size", a.headSize },
                            { "channels", a.channels },
                            { "kernel_size", a.kernelSize },
                            { "dilations", a.dilations },
                            { "activation", activation },
                            { "gated", false },
                            { "head_bias", a.headBias } });
    return { { "layers", layers }, { "head", nullptr }, { "head_scale", 0.02 } };
}

inline std::vector<float> randomWeights (long count, unsigned seed, float scale = 0.3f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-scale, scale);
    std::vector<float> weights ((size_t) count);
    for (auto& w : weights)
        w = dist (rng);
    return weights;
}

/** A complete model object as a file holds it. */
inline nlohmann::json modelJson (const nlohmann::json& config, const std::vector<float>& weights)
{
    return { { "version", "0.5.0" }, { "architecture", "WaveNet" }, { "config", config }, { "weights", weights } };
}

/** The A2 shape's config (3 or 8 channels) as a file writes it. */
inline nlohmann::json a2Config (int channels)
{
    using nlohmann::json;
    // The per-layer arrays need 23 entries each, one for each dilation below.
    json activations = json::array();
    for (int i = 0; i < 23; ++i)
        activations.push_back ({ { "type", "LeakyReLU" }, { "negative_slope", 0.01 } });
    json layer { { "input_size", 1 },
                 { "condition_size", 1 },
                 { "channels", channels },
                 { "bottleneck", channels },
                 { "kernel_sizes", std::vector<int> { 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 15, 15, 6, 6, 6, 6, 6, 6, 6 } },
                 { "dilations", std::vector<int> { 1, 3, 7, 17, 41, 101, 239, 1, 3, 7, 17, 41, 101, 239, 1, 13, 1, 3, 7, 17, 41, 101, 239 } },
                 { "activation", activations },
                 { "gating_mode", std::vector<std::string> (23, "none") },
                 { "layer1x1", { { "active", true }, { "groups", 1 } } },
                 { "head1x1", { { "active", false }, { "out_channels", channels }, { "groups", 1 } } },
                 { "head", { { "out_channels", 1 }, { "kernel_size", 16 }, { "bias", true } } } };
    return { { "layers", { layer } }, { "head_scale", 0.5 } };
}

// The c * c factor is the sum of the kernel sizes, 21 * 6 + 2 * 15 = 156, plus 23 for the 1x1
// matrices. The 86 is 1 for the input, 23 * 3 for two biases and the mixin, and 16 for the head
// kernel; the 2 is head bias and head scale. Three channels give 1611 + 258 + 2 = 1871.
inline long a2WeightCount (int c)
{
    return 179L * c * c + 86L * c + 2;
}

inline std::vector<float> testSignal (int frames, unsigned seed = 7)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.8f, 0.8f);
    std::vector<float> signal ((size_t) frames);
    // A slow sine with a period of about 628 frames plus noise; the magnitude stays within 0.5 +
    // 0.3 * 0.8 = 0.74.
    for (int i = 0; i < frames; ++i)
        signal[(size_t) i] = 0.5f * std::sin (0.01f * (float) i) + 0.3f * dist (rng);
    return signal;
}
} // namespace wavenet_fixtures

#include "nam/model.h"

#include <algorithm>

namespace wavenet_fixtures
{
/** Feeds the signal through a mono model in blocks of blockSize (the last one shorter). */
inline std::vector<float> runInBlocks (nam::DSP& model, const std::vector<float>& signal, int blockSize)
{
    std::vector<float> input (signal), output (signal.size());
    // blockSize must be positive, or start never advances. An empty signal makes no process call
    // and returns an empty vector.
    for (size_t start = 0; start < signal.size(); start += (size_t) blockSize)
    {
        const int frames = (int) std::min ((size_t) blockSize, signal.size() - start);
        float* in = input.data() + start;
        float* out = output.data() + start;
        model.process (&in, &out, frames);
    }
    return output;
}
} // namespace wavenet_fixtures
