/*
 * Checks that the FFT path of the linear model gives the same output as direct convolution,
 * without delay and for varied call sizes. Helpers generate repeatable noise responses and build a
 * reset model from them; the tests then inspect its partition plan or run audio through it. An
 * impulse makes the model play back its own taps, so those tests compare the output with the
 * weights themselves. The comparison with the direct path uses noise, with an error bound relative
 * to the peak.
 */
#include "NamTestSupport.h"

#include "nam/linear.h"
#include "nam/partitioned_convolution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <tuple>

namespace
{
using json = nlohmann::json;

std::vector<float> noise (size_t count, unsigned seed, float level)
{
    // The fixed seed makes the same call return the same values within a build. Standard libraries
    // may implement the normal distribution differently, so no test relies on particular numbers.
    std::mt19937 random (seed);
    std::normal_distribution<float> distribution (0.0f, level);
    std::vector<float> values (count);
    for (auto& v : values)
        v = distribution (random);
    return values;
}

// A decaying noise response, like a room's, so late taps matter but do not dominate.
std::vector<float> decaying_response (int taps, unsigned seed)
{
    auto response = noise (static_cast<size_t> (taps), seed, 0.5f);
    // The envelope falls from 1 at the first tap to about e^-3, or 0.05, at the last.
    for (int i = 0; i < taps; ++i)
        response[static_cast<size_t> (i)] *= std::exp (-3.0f * static_cast<float> (i) / static_cast<float> (taps));
    return response;
}

std::unique_ptr<nam::DSP> linear_model (const std::vector<float>& taps, const char* implementation, bool bias = false)
{
    // The receptive field counts taps alone; the bias is appended afterwards as one extra weight
    // at the end.
    json config { { "receptive_field", taps.size() }, { "bias", bias }, { "implementation", implementation } };
    auto weights = taps;
    if (bias)
        weights.push_back (0.25f);
    auto model = nam::linear::create_config (config, 48000.0)->create (weights, 48000.0);
    model->Reset (48000.0, 4096);
    return model;
}

const nam::PartitionedConvolution& state_of (const nam::DSP& model)
{
    // The cast throws if the model is not a Linear, and the FFT state is dereferenced unchecked,
    // so call this for models on the FFT path. The reference is valid while the model lives.
    return *dynamic_cast<const nam::Linear&> (model).GetFFTState();
}

TEST (LinearFFT, TierPlans)
{
    using Tier = std::tuple<int, int, int>;
    struct Case
    {
        int taps;
        int head;
        std::vector<Tier> tiers;
        int ringSize;
    };
    // A tier is its first tap, block size and number of partitions, and it begins where the one
    // before ends. For 48000 taps, 64 + 31 x 64 = 2048, 2048 + 6 x 1024 = 8192, and 8192 + 10 x
    // 4096 = 49152 covers the rest with padding. No block is longer than its tier's first tap,
    // which leaves time to collect a block before its result is due. The ring is four times the
    // largest block, or the head when there are no tiers.
    const Case cases[] = {
        { 100, 100, {}, 400 },
        { 129, 128, { { 128, 128, 1 } }, 512 },
        { 1025, 128, { { 128, 128, 7 }, { 1024, 512, 1 } }, 2048 },
        { 8192, 128, { { 128, 128, 31 }, { 4096, 2048, 2 } }, 8192 },
        { 48000, 64, { { 64, 64, 31 }, { 2048, 1024, 6 }, { 8192, 4096, 10 } }, 16384 },
        { 240000, 64, { { 64, 64, 31 }, { 2048, 1024, 14 }, { 16384, 8192, 28 } }, 32768 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.taps);
        const auto model = linear_model (std::vector<float> (static_cast<size_t> (c.taps), 0.0f), "fft");
        const auto& state = state_of (*model);
        EXPECT_EQ (state.headLength(), c.head);
        std::vector<Tier> tiers;
        for (const auto& tier : state.tierPlans())
            tiers.emplace_back (tier.start, tier.block_size, tier.num_partitions);
        EXPECT_EQ (tiers, c.tiers);
        EXPECT_EQ (state.ringSize(), c.ringSize);
    }
}

TEST (LinearFFT, MatchesTheDirectPathHoweverFramesAreSplit)
{
    struct Case
    {
        int taps;
        std::vector<int> callSizes;
    };
    // Sizes such as 7, 33 and 911 make block boundaries fall inside calls, while 4096 frames span
    // many blocks at once.
    const Case cases[] = {
        { 129, { 1 } },
        { 1025, { 4096 } },
        { 1025, { 1, 7, 64, 300 } },
        { 8192, { 128 } },
        { 8192, { 33, 1000, 1 } },
        { 48000, { 256 } },
        { 48000, { 4096, 5, 911 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.taps << " taps, first call " << c.callSizes[0]);
        const auto taps = decaying_response (c.taps, static_cast<unsigned> (c.taps));
        // The input runs 20000 frames past the response length, so even the last tap contributes
        // for a long stretch.
        const auto input = noise (static_cast<size_t> (c.taps) + 20000, 11, 0.3f);
        auto direct = linear_model (taps, "direct", true);
        auto fft = linear_model (taps, "fft", true);
        const auto expected = nam_test::run (*direct, input, { 4096 });
        const auto actual = nam_test::run (*fft, input, c.callSizes);

        float peak = 0.0f, worst = 0.0f;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            peak = std::max (peak, std::abs (expected[i]));
            worst = std::max (worst, std::abs (expected[i] - actual[i]));
        }
        // FFT rounding error grows with the signal level, so the bound is relative to the loudest
        // expected sample.
        EXPECT_LT (worst, 2e-5f * peak) << "peak " << peak;
    }
}

TEST (LinearFFT, ReproducesTheResponseFromTheFirstSample)
{
    // 1025 taps: the last tap sits alone in a zero-padded partition of 512.
    auto taps = decaying_response (1025, 5);
    // The decay would leave the last tap small; at 0.75, losing it would stand out clearly.
    taps.back() = 0.75f;
    auto model = linear_model (taps, "auto");
    std::vector<float> impulse (1100, 0.0f);
    impulse[0] = 1.0f;
    const auto out = nam_test::run (*model, impulse, { 1 });
    for (size_t i = 0; i < taps.size(); ++i)
        ASSERT_NEAR (out[i], taps[i], 1e-5f) << "tap " << i;
    // The last partition covers taps 1024 to 1535 but holds one real tap, so its padding must add
    // nothing here.
    for (size_t i = taps.size(); i < out.size(); ++i)
        ASSERT_NEAR (out[i], 0.0f, 1e-5f) << "after the response, frame " << i;
}

TEST (LinearFFT, LanesKeepSeparateStates)
{
    const auto left = decaying_response (1500, 1), right = decaying_response (1500, 2);
    auto weights = left;
    // The left output's taps come first, followed by the right output's.
    weights.insert (weights.end(), right.begin(), right.end());
    const json config { { "receptive_field", 1500 }, { "bias", false }, { "in_channels", 1 }, { "out_channels", 2 } };
    auto model = nam::linear::create_config (config, 48000.0)->create (weights, 48000.0);
    model->Reset (48000.0, 512);
    // One input feeding two outputs needs two lanes. Swapped or mixed lanes would show at once,
    // since the two responses come from different seeds.
    ASSERT_EQ (state_of (*model).laneCount(), 2);

    std::vector<float> in (2000, 0.0f), outLeft (2000), outRight (2000);
    in[0] = 1.0f;
    float* inputs[] = { in.data() };
    float* outputs[] = { outLeft.data(), outRight.data() };
    for (int offset = 0; offset < 2000; offset += 500)
    {
        float* i[] = { inputs[0] + offset };
        float* o[] = { outputs[0] + offset, outputs[1] + offset };
        model->process (i, o, 500);
    }
    for (size_t t = 0; t < 1500; ++t)
    {
        ASSERT_NEAR (outLeft[t], left[t], 1e-5f) << t;
        ASSERT_NEAR (outRight[t], right[t], 1e-5f) << t;
    }
}

TEST (LinearFFT, SettingTheBufferSizeStartsFromSilence)
{
    const auto taps = decaying_response (2000, 9);
    auto model = linear_model (taps, "fft");
    // Fills the history with loud noise; anything that survived the resize would be added to the
    // impulse response below.
    nam_test::run (*model, noise (3000, 4, 0.5f), { 256 });
    model->SetMaxBufferSize (256);
    std::vector<float> impulse (2000, 0.0f);
    impulse[0] = 1.0f;
    const auto out = nam_test::run (*model, impulse, { 256 });
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR (out[i], taps[i], 1e-5f) << i;
}
} // namespace
