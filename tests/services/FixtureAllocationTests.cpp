/*
 * Runs 2000 buffers of varying length through a host with the real effect in slots 0 and 3, while
 * a parameter and a bypass change, and requires that processing allocates nothing.
 */
#include <gtest/gtest.h>

#include "FixtureSupport.h"
#include "tests/support/AllocationCounter.h"

#include <cmath>

namespace
{
TEST (ExternalFxAudioThread, NoAllocationWithTheFixtureLoaded)
{
    testing_support::FixtureHost host (128);
    ASSERT_TRUE (host.loadFixture (0, 0.5f).isEmpty());
    ASSERT_TRUE (host.loadFixture (3, 2.0f).isEmpty());
    auto& parameter = testing_support::gainParameter (*host.fx.instanceIn (0));

    juce::AudioBuffer<float> buffer (2, 128);
    std::size_t allocations = 0;
    for (int b = 0; b < 2000; ++b)
    {
        // Buffer lengths up to the prepared size, a parameter moving now and then, a slot toggled.
        const int n = 1 + (b * 37) % 128;
        if (b % 100 == 0)
            parameter.setValueNotifyingHost ((float) (b % 400) / 400.0f);
        // Slot 3 is bypassed for the first 20 of every 250 buffers, so both switches happen during
        // the run.
        host.fx.setBypass (3, b % 250 < 20);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, 0.2f * std::sin (0.05f * (float) (b * 128 + i)));
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);

        // Starts here so that filling the buffer and setting the parameter are not counted.
        testing_support::ScopedAllocationCounter counter;
        host.fx.process (view);
        allocations += counter.count();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_GT (host.fx.pluginLoad(), 0.0f);
}
} // namespace
