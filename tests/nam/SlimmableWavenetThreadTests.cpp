#include "SlimmableWavenetFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace wavenet_fixtures;

namespace
{
/** The output for a block played three times over: by then the block's own history fills the receptive field,
    so it no longer depends on what the model played before. */
std::vector<float> settled (nam::DSP& model, std::vector<float> block)
{
    std::vector<float> output (block.size());
    float* in = block.data();
    float* out = output.data();
    for (int pass = 0; pass < 3; ++pass)
        model.process (&in, &out, (int) block.size());
    return output;
}

std::vector<float> settledAtSize (const nlohmann::json& config, double size, const std::vector<float>& block)
{
    auto model = loadSlimmable (config);
    slimmable (*model).SetSlimmableSize (size);
    model->Reset (48000.0, (int) block.size());
    return settled (*model, block);
}
} // namespace

TEST (SlimmableWavenet, SizeChangesWhileTheAudioThreadPlays)
{
    const auto config = slimmableConfig ({ 2, 4, 8 }, { 2, 4 });
    const auto signal = testSignal (32);
    const auto expectedSmallest = settledAtSize (config, 0.0, signal);
    const auto full = settledAtSize (config, 1.0, signal);
    ASSERT_NE (expectedSmallest, full) << "the sizes must sound different for the last check to mean anything";

    auto model = loadSlimmable (config);
    model->Reset (48000.0, 32);
    std::atomic<bool> done { false };
    std::thread sizer ([&] {
        const double sizes[] = { 0.1, 0.5, 1.0, 0.5, 0.0 };
        for (int i = 0; i < 60; ++i)
            slimmable (*model).SetSlimmableSize (sizes[i % 5]);
        done = true;
    });
    auto input = signal;
    std::vector<float> output (signal.size());
    float* in = input.data();
    float* out = output.data();
    int blocks = 0;
    while (! done || blocks < 10)
    {
        model->process (&in, &out, 32);
        for (float v : output)
            ASSERT_TRUE (std::isfinite (v));
        ++blocks;
    }
    sizer.join();

    // The last size asked for is the one that plays.
    const auto played = settled (*model, signal);
    for (size_t i = 0; i < played.size(); ++i)
        ASSERT_NEAR (played[i], expectedSmallest[i], 1e-6f) << "frame " << i;
}
