// The ALSA stream on PipeWire's ALSA layer (ALSA's "default" sent to a private PipeWire of the test's own through its
// home's ~/.asoundrc: tests/support/private-pipewire-run.sh): it raises the threads PipeWire's ALSA plug-in starts for
// it, and none that the program starts meanwhile.
#include "services/audio/alsa/AlsaPluginThreads.h"
#include "services/audio/alsa/AlsaStream.h"
#include "tests/rig/model/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using testcat::pumpUntil;

/** Counts the stream's cycles, its outputs silent. */
struct CycleCounter : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int samples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int c = 0; c < numOutputs; ++c)
            juce::FloatVectorOperations::clear (outputs[c], samples);
        buffers.fetch_add (1);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<int> buffers { 0 };
};

std::string nameOfThread (pid_t id)
{
    std::ifstream comm ("/proc/self/task/" + std::to_string (id) + "/comm");
    std::string name;
    std::getline (comm, name);
    return name;
}

std::vector<pid_t> threadsNamed (const std::string& name)
{
    std::vector<pid_t> ids;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (const auto id = (pid_t) task.getFileName().getIntValue(); id > 0 && nameOfThread (id) == name)
            ids.push_back (id);
    return ids;
}

/** Starts threads of its own, one after the other, each waiting until it ends: threads the program starts while
    another thread opens a stream. */
class Bystanders
{
public:
    Bystanders()
    {
        spawner = std::thread ([this] {
            pthread_setname_np (pthread_self(), "bystander");
            while (! ending.load())
            {
                started.emplace_back ([this] {
                    {
                        const std::lock_guard<std::mutex> lock (idsLock);
                        ids.push_back ((pid_t) syscall (SYS_gettid));
                    }
                    while (! ending.load())
                        std::this_thread::sleep_for (std::chrono::milliseconds (5));
                });
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });
    }
    ~Bystanders()
    {
        ending.store (true);
        spawner.join();
        for (auto& t : started)
            t.join();
    }
    size_t count()
    {
        const std::lock_guard<std::mutex> lock (idsLock);
        return ids.size();
    }
    /** The bystanders that run with real-time scheduling. */
    int raised()
    {
        const std::lock_guard<std::mutex> lock (idsLock);
        return (int) std::count_if (ids.begin(), ids.end(), [] (pid_t id) { return sched_getscheduler (id) != SCHED_OTHER; });
    }

private:
    std::atomic<bool> ending { false };
    std::thread spawner;
    std::vector<std::thread> started; // the spawner's only, until it has ended
    std::mutex idsLock;
    std::vector<pid_t> ids;
};

// PipeWire's ALSA plug-in starts a loop thread ("alsa-pipewire") and a data thread a PCM; the stream raises them to
// real-time scheduling where they run without it (the data thread is PipeWire's own to raise where it can), while
// threads the program starts meanwhile elsewhere keep theirs; the thread that opened keeps its name.
TEST (AlsaStreamOnPipeWire, RaisesThePlugInsThreadsAndNoneThatTheProgramStartsMeanwhile)
{
    if (std::getenv ("PRIVATE_PIPEWIRE") == nullptr)
        GTEST_SKIP() << "runs only on a private PipeWire (private-pipewire-run.sh --pw-jack)";
    const sched_param realtime { 1 };
    if (sched_setscheduler (0, SCHED_FIFO, &realtime) != 0)
        GTEST_SKIP() << "the process may not grant real-time scheduling: nothing is raised";
    const sched_param usual { 0 };
    sched_setscheduler (0, SCHED_OTHER, &usual);
    char ownName[16] {};
    pthread_getname_np (pthread_self(), ownName, sizeof (ownName));

    CycleCounter cycles;
    services::AlsaStream::Setup setup;
    setup.inputId = setup.outputId = "default";
    setup.inputChannels = 2;
    setup.outputs.setRange (0, 2, true);
    setup.bufferSize = 256;
    setup.callback = &cycles;
    std::unique_ptr<services::AlsaStream> stream;
    Bystanders bystanders;
    ASSERT_TRUE (pumpUntil ([&] { return bystanders.count() > 0; }, 5000));
    juce::String error;
    stream = services::AlsaStream::open (setup, error);
    ASSERT_NE (stream, nullptr) << error;
    ASSERT_TRUE (pumpUntil ([&] { return cycles.buffers.load() > 10; }, 5000)) << "the stream never played";

    EXPECT_GT (bystanders.count(), 10u) << "too few threads started during the open to tell";
    EXPECT_EQ (bystanders.raised(), 0) << "a thread the open did not start was raised";
    const auto loops = threadsNamed ("alsa-pipewire");
    EXPECT_EQ (loops.size(), 2u) << "a loop thread a PCM";
    for (const auto id : loops)
        EXPECT_EQ (sched_getscheduler (id) & ~SCHED_RESET_ON_FORK, SCHED_FIFO) << "the plug-in's loop thread " << id << " runs unraised";
    const auto dataThreads = threadsNamed (services::AlsaPluginThreads::mark);
    EXPECT_EQ (dataThreads.size(), 2u) << "a data thread a PCM, started by the opening thread";
    for (const auto id : dataThreads)
        EXPECT_NE (sched_getscheduler (id), SCHED_OTHER) << "the plug-in's data thread " << id << " runs unraised";
    char nameNow[16] {};
    pthread_getname_np (pthread_self(), nameNow, sizeof (nameNow));
    EXPECT_STREQ (nameNow, ownName);
}
} // namespace
