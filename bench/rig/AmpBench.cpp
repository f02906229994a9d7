// The tube amplifiers and modelled cabinets beyond their plain cost (which the block benchmark measures):
// how far below the tone the amplifiers' aliasing stays, and what a buffer of silence costs once a burst
// has passed, against a buffer of signal; and what a cabinet costs with its level driven by a pedal, which moves
// only the output gain: beside its plain cost, it shows whether a needless filter design crept in.

#include "bench/BlockTiming.h"
#include "bench/rig/Aliasing.h"
#include "bench/rig/MovingControl.h"
#include "rig/model/Block.h"
#include "rig/model/BlockRegistry.h"

#include <benchmark/benchmark.h>

#include <iterator>

namespace
{
constexpr double hostRate = 48000.0;
constexpr int blockSize = 256;

const char* const ampIds[] = { "amp_brit", "amp_twin" };
const char* const typeIds[] = { "amp_brit", "amp_twin", "cab_brit", "cab_twin" };

std::unique_ptr<rig::Block> create (const char* id, float volume = -1.0f)
{
    const auto* type = rig::BlockRegistry::find (id);
    auto block = type->create();
    if (volume >= 0.0f)
        block->setLiveValue (type->paramIndex ("volume"), volume);
    return block;
}

// Reported once per setting: the amplifier at its defaults, then at volume 10.
void aliasing (benchmark::State& state)
{
    const char* id = ampIds[state.range (0)];
    const bool full = state.range (1) != 0;
    state.SetLabel (std::string (id) + (full ? " volume 10" : " defaults"));
    double belowDb = 0.0;
    for (auto _ : state)
    {
        const auto block = create (id, full ? 10.0f : -1.0f);
        belowDb = blockbench::aliasingBelowFundamentalDb (*block, hostRate, blockSize);
    }
    state.counters["aliasing_below_fundamental_db"] = belowDb;
}
BENCHMARK (aliasing)
    ->ArgNames ({ "amp", "volume10" })
    ->ArgsProduct ({ { 0, 1 }, { 0, 1 } })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);

// Half a second of noise first, then either silence or more noise, at the catalogue defaults.
void silenceAfterBurst (benchmark::State& state)
{
    const char* id = typeIds[state.range (0)];
    const bool silent = state.range (1) != 0;
    state.SetLabel (std::string (id) + (silent ? " silence" : " signal"));

    const auto block = create (id);
    block->prepare (hostRate, blockSize);
    juce::Random random (5);
    juce::AudioBuffer<float> noise (2, blockSize * 64);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (ch, i, (random.nextFloat() - 0.5f) * 0.5f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    const rig::ProcessInfo info { hostRate, 120.0 };
    int position = 0;
    const auto next = [&] (bool signal) {
        const int offset = (position++ % 64) * blockSize;
        for (int ch = 0; ch < 2; ++ch)
        {
            if (signal)
                buffer.copyFrom (ch, 0, noise, ch, offset, blockSize);
            else
                buffer.clear (ch, 0, blockSize);
        }
        block->process (buffer, blockSize, info);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    };
    for (int b = 0; b < (int) (0.5 * hostRate) / blockSize; ++b)
        next (true);

    bench_support::timeBlocks (state, blockSize, 64, hostRate, [&] { next (! silent); });
}
BENCHMARK (silenceAfterBurst)
    ->ArgNames ({ "type", "silent" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, (int) std::size (typeIds) - 1, 1), { 0, 1 } })
    ->Unit (benchmark::kMicrosecond);

const char* const cabIds[] = { "cab_brit", "cab_twin" };

void cabinetWithMovingLevel (benchmark::State& state)
{
    benchrig::timeWithMovingControl (state, cabIds[state.range (0)], benchrig::moveLevel);
}
BENCHMARK (cabinetWithMovingLevel)
    ->ArgNames ({ "type", "block" })
    ->ArgsProduct ({ { 0, 1 }, { 64, 256 } })
    ->Unit (benchmark::kMicrosecond);
} // namespace
