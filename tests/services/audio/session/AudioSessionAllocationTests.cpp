/*
 * Calls the session's audio callback once by hand and checks that it zeroes its outputs without
 * allocating.
 */
#include "tests/services/audio/session/AudioSessionProbe.h"
#include "tests/services/audio/session/SessionHarness.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
TEST (AudioSessionAllocation, CallbackWritesSilenceAndAllocatesNothing)
{
    testing_support::SessionHarness h;
    h.openSaved ("Desk");
    h.startSession();

    constexpr int samples = 128;
    // Both start at 0.5, so zeros afterwards can only be the callback's own writes.
    std::vector<float> left (samples, 0.5f), right (samples, 0.5f);
    // The null stands for an output channel without a buffer, which the callback has to pass over.
    float* outputs[] = { left.data(), nullptr, right.data() };
    const float* inputs[] = { left.data() };
    // Outlives the counter, so that the assertions run outside the counted scope.
    std::size_t allocations = 0;
    {
        testing_support::ScopedAllocationCounter counter;
        services::AudioSessionProbe { *h.session }.audioCallback().audioDeviceIOCallbackWithContext (inputs, 1, outputs, 3, samples, {});
        allocations = counter.count();
    }
    EXPECT_EQ (allocations, 0u);
    for (int i = 0; i < samples; ++i)
        ASSERT_TRUE (left[(size_t) i] == 0.0f && right[(size_t) i] == 0.0f) << i;
}
} // namespace
