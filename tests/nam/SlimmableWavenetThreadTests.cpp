#include "SlimmableWavenetFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace wavenet_fixtures;

TEST (SlimmableWavenet, SizeChangesWhileTheAudioThreadPlays)
{
    auto model = loadSlimmable (slimmableConfig ({ 2, 4, 8 }, { 2, 4 }));
    model->Reset (48000.0, 32);
    std::atomic<bool> done { false };
    std::thread sizer ([&] {
        const double sizes[] = { 0.1, 0.5, 1.0, 0.7, 0.0 };
        for (int i = 0; i < 60; ++i)
            slimmable (*model).SetSlimmableSize (sizes[i % 5]);
        done = true;
    });
    auto signal = testSignal (32);
    std::vector<float> output (signal.size());
    float* in = signal.data();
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
}
