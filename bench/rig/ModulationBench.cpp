// The modulation family beyond the per-type loop of BlockBench.cpp: the rotary with and without its room,
// every modulation type on silent buffers just after a burst against signal buffers, and the aliasing of
// the vibe's and the stereo chorus's saturation, which runs at the host rate.

#include "bench/BufferCosts.h"
#include "bench/rig/Aliasing.h"
#include "rig/model/BlockRegistry.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <time.h>

namespace
{
using bench_support::BlockCosts;
constexpr double hostRate = 48000.0;

const char* const modulationTypes[] = { "mod_juliet", "mod_basictrem", "mod_monolith", "mod_rotary", "mod_supreme" };

using Settings = std::initializer_list<std::pair<const char*, float>>;

std::unique_ptr<rig::Block> makeBlock (const char* id, int blockSize, Settings settings = {})
{
    const auto* type = rig::BlockRegistry::find (id);
    auto block = type->create();
    for (const auto& [paramId, value] : settings)
        block->setLiveValue (type->paramIndex (paramId), value);
    block->prepare (hostRate, blockSize);
    return block;
}

juce::AudioBuffer<float> noise (int numSamples)
{
    juce::Random random (7);
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, (random.nextFloat() - 0.5f) * 0.5f);
    return buffer;
}

void rotaryRoom (benchmark::State& state)
{
    const bool room = state.range (0) != 0;
    const int blockSize = (int) state.range (1);
    state.SetLabel (room ? "mod_rotary room on" : "mod_rotary room off");
    auto block = makeBlock ("mod_rotary", blockSize, { { "room", room ? 1.0f : 0.0f } });
    const auto input = noise (blockSize * 64);
    juce::AudioBuffer<float> buffer (2, blockSize);
    const rig::ProcessInfo info { hostRate, 120.0 };
    BlockCosts costs;
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input, ch, (costs.blocks % 64) * blockSize, blockSize);
        costs.time ([&] { block->process (buffer, blockSize, info); });
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    costs.report (state, blockSize, hostRate);
}
BENCHMARK (rotaryRoom)->ArgNames ({ "room", "block" })->ArgsProduct ({ { 0, 1 }, { 64, 256 } })->Unit (benchmark::kMicrosecond);

// Silent buffers are timed during the two seconds after each half-second burst, while delays and the room
// still ring down towards denormal levels; signal buffers are timed on the burst itself.
void silenceAfterBurst (benchmark::State& state)
{
    const auto* id = modulationTypes[state.range (0)];
    const bool silent = state.range (1) != 0;
    constexpr int blockSize = 256, burstBlocks = 94, quietBlocks = 375;
    state.SetLabel (std::string (id) + (silent ? " silence after burst" : " signal"));
    const bool rotary = std::string (id) == "mod_rotary";
    auto block = rotary ? makeBlock (id, blockSize, { { "room", 1.0f } }) : makeBlock (id, blockSize);
    const auto input = noise (blockSize * burstBlocks);
    juce::AudioBuffer<float> buffer (2, blockSize);
    const rig::ProcessInfo info { hostRate, 120.0 };

    const auto load = [&] (int index) {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input, ch, index * blockSize, blockSize);
    };

    BlockCosts costs;
    int position = 0;
    for (auto _ : state)
    {
        if (! silent)
        {
            load (position++ % burstBlocks);
            costs.time ([&] { block->process (buffer, blockSize, info); });
            continue;
        }
        if (position++ % quietBlocks == 0)
        {
            state.PauseTiming();
            for (int b = 0; b < burstBlocks; ++b)
            {
                load (b);
                block->process (buffer, blockSize, info);
            }
            state.ResumeTiming();
        }
        buffer.clear();
        costs.time ([&] { block->process (buffer, blockSize, info); });
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    costs.report (state, blockSize, hostRate);
}
BENCHMARK (silenceAfterBurst)
    ->ArgNames ({ "type", "silent" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, (int) std::size (modulationTypes) - 1, 1), { 0, 1 } })
    ->Unit (benchmark::kMicrosecond);

// With the sweep stopped the tone stays put, so what lies off its harmonics is the saturation's aliasing
// (a moving delay would spread the tone's own sidebands over the measure).
void saturationAliasing (benchmark::State& state)
{
    const bool chorus = state.range (0) != 0;
    auto block = chorus ? makeBlock ("mod_supreme", 256, { { "depth", 0.0f }, { "vibrato", 1.0f } })
                        : makeBlock ("mod_juliet", 256, { { "depth", 0.0f }, { "dcv", 100.0f } });
    state.SetLabel (chorus ? "mod_supreme wet only" : "mod_juliet wet only");
    double belowDb = 0.0;
    for (auto _ : state)
        belowDb = blockbench::aliasingBelowFundamentalDb (*block);
    state.counters["alias_below_fundamental_db"] = belowDb;
}
BENCHMARK (saturationAliasing)->ArgName ("chorus")->DenseRange (0, 1)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
