#include "SlimmableWavenetFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace wavenet_fixtures;

TEST (SlimmableWavenet, PreparingWhileAnotherThreadChangesTheSize)
{
    // Reset, prewarm and the prewarm flag reach the network a size change has published but the audio thread has
    // not taken yet; a size change on another thread replaces and frees that network meanwhile.
    const auto config = slimmableConfig ({ 2, 4, 8 }, { 2, 4 });
    auto model = loadSlimmable (config);
    model->Reset (48000.0, 32);
    const double sizes[] = { 0.1, 0.5, 1.0, 0.7, 0.0 };
    const int requests = 400;
    std::atomic<bool> done { false };
    std::thread sizer ([&] {
        for (int i = 0; i < requests; ++i)
            slimmable (*model).SetSlimmableSize (sizes[i % 5]);
        done = true;
    });
    for (int i = 0; ! done; ++i)
    {
        model->SetPrewarmOnReset (i % 2 == 0);
        model->Reset (48000.0, 32);
        model->prewarm();
    }
    sizer.join();

    // What it plays afterwards is the last size asked for, prepared like a model that never saw the others.
    model->SetPrewarmOnReset (true);
    model->Reset (48000.0, 32);
    auto fresh = loadSlimmable (config);
    slimmable (*fresh).SetSlimmableSize (sizes[(requests - 1) % 5]);
    fresh->Reset (48000.0, 32);
    const auto signal = testSignal (256);
    const auto expected = runInBlocks (*fresh, signal, 32);
    const auto output = runInBlocks (*model, signal, 32);
    for (size_t i = 0; i < signal.size(); ++i)
        ASSERT_NEAR (output[i], expected[i], 1e-6f) << "frame " << i;
}
