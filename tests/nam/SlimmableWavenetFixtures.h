/*
 * Supplies WaveNets in which every weight follows from its position, so that slicing channels off
 * a large network and building a small one directly give the same numbers. positionalWeights()
 * lists the values for any shape in file order, and the config helper adds the allowed channel
 * lists to the full shape. Tests load the slimmable model, change its size through slimmable() and
 * compare it with a plain model of the matching shape.
 */
#pragma once

#include "WaveNetFixtures.h"

#include "nam/get_dsp.h"
#include "nam/slimmable.h"

#include <gtest/gtest.h>

namespace wavenet_fixtures
{
/** A weight that depends only on where it sits (array, layer, block, row, column, tap), not on the shape. */
inline float weightAt (int array, int layer, int block, int row, int column, int tap)
{
    // This is the FNV-1a scheme applied to whole integers instead of bytes. The unsigned product
    // is meant to wrap, which is well defined and gives the same weights on each run.
    unsigned h = 2166136261u;
    for (int part : { array, layer, block, row, column, tap })
        h = (h ^ (unsigned) (part + 17)) * 16777619u;
    // The remainder lies in 0 to 2000, so weights run from -0.3 to 0.3 in steps of 0.0003; a
    // remainder of 1500 gives 0.15.
    return ((float) (h % 2001u) - 1000.0f) * 0.0003f;
}

/** The weights of a shape in file order, so a cut shape gets exactly the values a cut of the full one keeps. */
inline std::vector<float> positionalWeights (const std::vector<ArrayShape>& shape)
{
    std::vector<float> weights;
    for (int a = 0; a < (int) shape.size(); ++a)
    {
        const auto& s = shape[(size_t) a];
        for (int r = 0; r < s.channels; ++r)
            for (int c = 0; c < s.inputSize; ++c)
                weights.push_back (weightAt (a, 0, 0, r, c, 0));
        for (int l = 0; l < (int) s.dilations.size(); ++l)
        {
            // The order of these loops is the file's order and must not change. The block number
            // separates groups within a layer, so equal rows in two groups still get different
            // weights.
            for (int r = 0; r < s.channels; ++r)
                for (int c = 0; c < s.channels; ++c)
                    for (int k = 0; k < s.kernelSize; ++k)
                        weights.push_back (weightAt (a, l, 1, r, c, k));
            for (int r = 0; r < s.channels; ++r)
                weights.push_back (weightAt (a, l, 2, r, 0, 0));
            for (int r = 0; r < s.channels; ++r)
                weights.push_back (weightAt (a, l, 3, r, 0, 0));
            for (int r = 0; r < s.channels; ++r)
                for (int c = 0; c < s.channels; ++c)
                    weights.push_back (weightAt (a, l, 4, r, c, 0));
            for (int r = 0; r < s.channels; ++r)
                weights.push_back (weightAt (a, l, 5, r, 0, 0));
        }
        // 99 lies outside the layer indices used here, so the head does not borrow a layer's
        // position.
        for (int r = 0; r < s.headSize; ++r)
            for (int c = 0; c < s.channels; ++c)
                weights.push_back (weightAt (a, 99, 6, r, c, 0));
        if (s.headBias)
            for (int r = 0; r < s.headSize; ++r)
                weights.push_back (weightAt (a, 99, 7, r, 0, 0));
    }
    // One closing value follows the last array and is the same for any shape.
    weights.push_back (0.25f);
    return weights;
}

// The arrays have to fit together: the second takes the first's 8 channels as input, and the
// first's head size of 4 equals the second's channels.
inline const std::vector<ArrayShape> kFull { { 1, 8, 4, false, { 1, 2, 4 } }, { 8, 4, 1, true, { 1, 2 } } };
// Size 0.3 with lists [4, 8] and [2, 4]: 4 and 2 channels; array 0's head then feeds array 1's 2 channels.
inline const std::vector<ArrayShape> kCut { { 1, 4, 2, false, { 1, 2, 4 } }, { 4, 2, 1, true, { 1, 2 } } };

// The last entry of each list has to be the array's full count, 8 and 4 here, or loading is
// refused.
inline nlohmann::json slimmableConfig (const nlohmann::json& lists0, const nlohmann::json& lists1)
{
    auto config = configJson (kFull);
    config["layers"][0]["slimmable"] = { { "method", "slice_channels_uniform" }, { "kwargs", { { "allowed_channels", lists0 } } } };
    config["layers"][1]["slimmable"] = { { "method", "slice_channels_uniform" }, { "kwargs", { { "allowed_channels", lists1 } } } };
    return config;
}

inline std::unique_ptr<nam::DSP> loadSlimmable (const nlohmann::json& config)
{
    return nam::get_dsp (modelJson (config, positionalWeights (kFull)));
}

// The reference points into `model` and owns nothing, so it is valid only while the model lives.
inline nam::SlimmableModel& slimmable (nam::DSP& model)
{
    auto* slim = dynamic_cast<nam::SlimmableModel*> (&model);
    EXPECT_NE (slim, nullptr);
    return *slim;
}
} // namespace wavenet_fixtures
