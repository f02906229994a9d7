// What the audio thread costs at rest on a JACK server: the program's own JACK device on the server that
// JACK_DEFAULT_SERVER names (start a dummy one: jackd -S -n NAME -d dummy -r 48000 -p 128), its client's thread
// timed by the kernel's count of its time on a core (/proc/self/task/<id>/schedstat), which takes in the
// library's waits and wakes as well as the callback. Two callbacks: none at all (the device, its client and the
// library alone) and the processor with the starter rig and silence in, as a player leaves the program on the main
// view. Run it under valgrind's callgrind with --toggle-collect='services::JackClient::processCallback*' for the
// instructions a cycle, which a busy machine does not change: a synchronous server (-S) waits for the slow client.

#include "ScratchHome.h"

#include "app/BrevoxProcessor.h"
#include "services/audio/jack/JackDeviceType.h"

#include <benchmark/benchmark.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace
{
/** Wraps the callback the device plays: notes the thread it runs on and counts its cycles. */
struct CountingCallback final : juce::AudioIODeviceCallback
{
    explicit CountingCallback (juce::AudioIODeviceCallback* inner) : played (inner) {}

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int frames, const juce::AudioIODeviceCallbackContext& context) override
    {
        if (thread.load (std::memory_order_relaxed) == 0)
            thread.store ((pid_t) syscall (SYS_gettid), std::memory_order_relaxed);
        if (played != nullptr)
            played->audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, frames, context);
        else
            for (int c = 0; c < numOutputs; ++c)
                juce::FloatVectorOperations::clear (outputs[c], frames);
        cycles.fetch_add (1, std::memory_order_relaxed);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override
    {
        if (played != nullptr)
            played->audioDeviceAboutToStart (device);
    }
    void audioDeviceStopped() override
    {
        if (played != nullptr)
            played->audioDeviceStopped();
    }

    juce::AudioIODeviceCallback* const played;
    std::atomic<pid_t> thread { 0 };
    std::atomic<long> cycles { 0 };
};

/** Nanoseconds the thread `id` of this process has spent on a core. */
double onCoreNs (pid_t id)
{
    std::ifstream stat ("/proc/self/task/" + std::to_string (id) + "/schedstat");
    double ns = 0.0;
    stat >> ns;
    return ns;
}

void measureCycles (benchmark::State& state, juce::AudioIODeviceCallback* played)
{
    if (std::getenv ("JACK_DEFAULT_SERVER") == nullptr)
    {
        state.SkipWithError ("no JACK server named (JACK_DEFAULT_SERVER)");
        return;
    }
    services::JackDeviceType jack ("tarvolen-bench");
    jack.scanForDevices();
    if (! jack.getDeviceNames (false).contains ("system"))
    {
        state.SkipWithError ("the JACK server lists no interface \"system\"");
        return;
    }
    std::unique_ptr<juce::AudioIODevice> device (jack.createDevice ("system", "system"));
    if (const auto error = device->open (juce::BigInteger (0b11), juce::BigInteger (0b11), 0.0, 0); error.isNotEmpty())
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }
    CountingCallback counting (played);
    device->start (&counting);
    // A second first: the rig's fades settle and the thread's first-cycle work is done.
    std::this_thread::sleep_for (std::chrono::seconds (1));
    const pid_t thread = counting.thread.load();
    if (thread == 0)
    {
        state.SkipWithError ("the device's callback never ran");
        return;
    }
    double ns = 0.0, seconds = 0.0;
    long cycles = 0;
    for (auto _ : state)
    {
        const long cyclesBefore = counting.cycles.load();
        const double nsBefore = onCoreNs (thread);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for (std::chrono::seconds (state.range (0)));
        ns += onCoreNs (thread) - nsBefore;
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        cycles += counting.cycles.load() - cyclesBefore;
    }
    device->stop();
    device->close();
    state.counters["us_per_cycle"] = ns / 1000.0 / (double) std::max (cycles, 1L);
    state.counters["core_share_pct"] = 100.0 * ns * 1e-9 / std::max (seconds, 1e-9);
    state.counters["cycles"] = (double) cycles;
}

void jackCycleAtRest (benchmark::State& state)
{
    measureCycles (state, nullptr);
}
BENCHMARK (jackCycleAtRest)->ArgName ("seconds")->Arg (5)->Iterations (1)->Unit (benchmark::kSecond);

void jackCycleStarterRigAtRest (benchmark::State& state)
{
    bench_support::scratchHome();
    const juce::ScopedJuceInitialiser_GUI juce; // the parameter tree needs a message manager
    BrevoxProcessor processor;
    juce::AudioProcessorPlayer player;
    player.setProcessor (&processor);
    measureCycles (state, &player);
    player.setProcessor (nullptr);
}
BENCHMARK (jackCycleStarterRigAtRest)->ArgName ("seconds")->Arg (5)->Iterations (1)->Unit (benchmark::kSecond);
} // namespace
