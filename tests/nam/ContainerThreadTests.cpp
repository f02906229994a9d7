#include "ContainerFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// Threaded tests of the engine, kept apart from the allocation-counting tests so that a ThreadSanitizer build
// (whose runtime brings its own operator new) can link and run them.
namespace
{
using nam_test::FakeModel;
using nam_test::ThreeSizes;

// A -> B -> A while one `process` call is still inside A: the second switch must wait for that call to leave A
// before resetting it, and the audio thread must never wait for the switch.
TEST (ContainerModel, SwitchBackWaitsForTheAudioThreadToLeaveTheModel)
{
    ThreeSizes three;
    auto& container = *three.container;
    container.Reset (48000.0, 4);
    FakeModel& full = *three.fakes[2];

    full.hold.store (true);
    std::vector<float> input (4, 1.0f), output (4);
    std::thread audio ([&] {
        float* in[] = { input.data() };
        float* out[] = { output.data() };
        container.process (in, out, 4);
    });
    while (! full.inside.load())
        std::this_thread::yield();

    container.SetSlimmableSize (0.1); // A -> B: B is idle, so this returns at once
    EXPECT_EQ (container.GetActiveIndex(), 0u);
    std::atomic<bool> switchedBack { false };
    std::thread control ([&] {
        container.SetSlimmableSize (1.0); // B -> A while the audio thread is still inside A
        switchedBack.store (true);
    });
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds (200);
    while (! switchedBack.load() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    EXPECT_FALSE (switchedBack.load());

    full.hold.store (false);
    audio.join();
    control.join();
    EXPECT_FALSE (full.reset_while_processing.load());
    EXPECT_EQ (full.resets, 2);
    EXPECT_EQ (container.GetActiveIndex(), 2u);
    EXPECT_EQ (output, std::vector<float> (4, 3.0f));
}

// Switches on one thread while another processes; run under ThreadSanitizer too.
TEST (ContainerModel, SwitchingWhileProcessingIsSafe)
{
    ThreeSizes three;
    auto& container = *three.container;
    container.Reset (48000.0, 16);
    std::atomic<bool> done { false };
    std::thread control ([&] {
        const double sizes[] = { 0.1, 0.3, 1.0, 0.3, 0.1, 1.0 };
        for (int i = 0; i < 3000; ++i)
            container.SetSlimmableSize (sizes[i % 6]);
        done.store (true);
    });

    std::vector<float> input (16, 1.0f), output (16);
    float* in[] = { input.data() };
    float* out[] = { output.data() };
    int calls = 0;
    while (! done.load() || calls < 100)
    {
        container.process (in, out, 16);
        ++calls;
        ASSERT_TRUE (output[0] == 1.0f || output[0] == 2.0f || output[0] == 3.0f);
        ASSERT_EQ (output[0], output[15]);
    }
    control.join();
    for (auto* fake : three.fakes)
        EXPECT_FALSE (fake->reset_while_processing.load());

    // The last size asked for (1.0) is the one that plays.
    container.process (in, out, 16);
    EXPECT_EQ (output, std::vector<float> (16, 3.0f));
}
} // namespace
