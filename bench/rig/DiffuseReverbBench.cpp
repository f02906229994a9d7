// What the diffuse reverbs ("rev_cloud", "rev_shimmer", "rev_glitz") cost beyond the shared per-type loop:
// the first buffer after `prepare` (it applies the whole voicing), `prepare` itself with the memory one
// instance holds, and buffers of a ringing tail with silent input against buffers of signal.

#include "bench/BufferCosts.h"
#include "rig/model/Block.h"
#include "rig/model/BlockRegistry.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <iterator>
#include <memory>

namespace
{
using bench_support::threadSeconds;
constexpr double hostRate = 48000.0;
const char* const typeIds[] = { "rev_cloud", "rev_shimmer", "rev_glitz" };
constexpr int numTypes = (int) std::size (typeIds);

double heapBytes()
{
    const auto info = mallinfo2();
    return (double) info.uordblks + (double) info.hblkhd;
}

std::unique_ptr<rig::Block> blockOf (benchmark::State& state)
{
    const auto* type = rig::BlockRegistry::find (typeIds[state.range (0)]);
    state.SetLabel (type->id.toStdString());
    return type->create();
}

void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, (random.nextFloat() - 0.5f) * 0.5f);
}

// `prepare` at 48 kHz, and the heap it leaves held.
void prepareBlock (benchmark::State& state)
{
    auto block = blockOf (state);
    double seconds = 0.0, bytes = 0.0;
    int runs = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto fresh = rig::BlockRegistry::find (typeIds[state.range (0)])->create();
        const double before = heapBytes();
        state.ResumeTiming();
        const double start = threadSeconds();
        fresh->prepare (hostRate, 256);
        seconds += threadSeconds() - start;
        state.PauseTiming();
        bytes += heapBytes() - before;
        fresh.reset();
        state.ResumeTiming();
        ++runs;
    }
    state.counters["prepare_ms"] = seconds / runs * 1e3;
    state.counters["instance_MB"] = bytes / runs / 1e6;
}
BENCHMARK (prepareBlock)->ArgName ("type")->DenseRange (0, numTypes - 1)->Unit (benchmark::kMillisecond)->Iterations (8);

// The first buffer after `prepare`, which applies the voicing; its cost against the buffer's duration.
void firstBuffer (benchmark::State& state)
{
    auto block = blockOf (state);
    const int blockSize = (int) state.range (1);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (7);
    const rig::ProcessInfo info { hostRate, 120.0 };
    double total = 0.0, worst = 0.0;
    int runs = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        block->prepare (hostRate, blockSize);
        fillNoise (buffer, random);
        state.ResumeTiming();
        const double start = threadSeconds();
        block->process (buffer, blockSize, info);
        const double seconds = threadSeconds() - start;
        total += seconds;
        worst = std::max (worst, seconds);
        ++runs;
    }
    const double blockSeconds = blockSize / hostRate;
    state.counters["core_pct_mean"] = total / runs / blockSeconds * 100.0;
    state.counters["core_pct_worst"] = worst / blockSeconds * 100.0;
}
BENCHMARK (firstBuffer)
    ->ArgNames ({ "type", "block" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, numTypes - 1, 1), { 64, 256 } })
    ->Unit (benchmark::kMicrosecond)
    ->Iterations (20);

// Buffers of signal, then of a ringing tail with a silent input: the mean, worst and high-percentile buffer.
void signalAgainstTail (benchmark::State& state)
{
    auto block = blockOf (state);
    const bool silent = state.range (1) != 0;
    const int blockSize = (int) state.range (2);
    block->prepare (hostRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (11);
    const rig::ProcessInfo info { hostRate, 120.0 };
    // Two seconds of signal fill every line before the measured buffers.
    for (int b = 0; b < (int) (2 * hostRate) / blockSize; ++b)
    {
        fillNoise (buffer, random);
        block->process (buffer, blockSize, info);
    }

    bench_support::BlockCosts costs;
    for (auto _ : state)
    {
        if (silent)
            buffer.clear();
        else
            fillNoise (buffer, random);
        costs.time ([&] { block->process (buffer, blockSize, info); });
    }
    costs.report (state, blockSize, hostRate);
}
BENCHMARK (signalAgainstTail)
    ->ArgNames ({ "type", "silent", "block" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, numTypes - 1, 1), { 0, 1 }, { 64, 256 } })
    ->Unit (benchmark::kMicrosecond);
} // namespace
