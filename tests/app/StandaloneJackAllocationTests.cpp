/*
 * Puts a counting wrapper between the device manager and the session's audio callback, then
 * confirms the setup and lets audio run. Each buffer goes through the wrapper to the real
 * callback, and the allocations counted around that call are summed, so the final total covers
 * buffers before and after the confirmation.
 */
#include "tests/app/StandaloneHarness.h"
#include "tests/services/audio/session/AudioSessionProbe.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
using namespace testing_support;

// Stands in for the session on the device manager and counts what the session's callback allocates.
struct CountingCallback : juce::AudioIODeviceCallback
{
    explicit CountingCallback (juce::AudioIODeviceCallback& s) : inner (s) {}

    void audioDeviceIOCallbackWithContext (const float* const* in, int numIn, float* const* out, int numOut, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override
    {
        ScopedAllocationCounter counter;
        inner.audioDeviceIOCallbackWithContext (in, numIn, out, numOut, numSamples, context);
        allocations += counter.count();
        ++calls;
    }
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override { inner.audioDeviceAboutToStart (device); }
    void audioDeviceStopped() override { inner.audioDeviceStopped(); }

    juce::AudioIODeviceCallback& inner;
    // Atomic because the audio thread adds to it while the test thread reads.
    std::atomic<size_t> allocations { 0 };
    std::atomic<int> calls { 0 };
};

TEST (StandaloneOnJackAllocation, TheSessionsCallbackAllocatesNothing)
{
    TARVOLEN_REQUIRE_JACK (client);
    StandaloneHarness h;
    ASSERT_NE (h.holder->deviceManager.getCurrentAudioDevice(), nullptr);

    auto& sessionCallback = services::AudioSessionProbe { *h.session }.audioCallback();
    CountingCallback counting (sessionCallback);
    // Taken off first, or the session's callback would run twice per buffer, once directly and
    // once through the wrapper.
    h.holder->deviceManager.removeAudioCallback (&sessionCallback);
    h.holder->deviceManager.addAudioCallback (&counting);
    confirmOnSetupScreen (*h.session, h.processor().parts().road);
    // At 128 samples and 48 kHz, 401 calls are about 1.07 seconds of audio.
    EXPECT_TRUE (testcat::pumpUntil ([&] { return counting.calls.load() > 400; }, 60000));
    h.holder->deviceManager.removeAudioCallback (&counting);

    EXPECT_EQ (counting.allocations.load(), 0u);
}
} // namespace
