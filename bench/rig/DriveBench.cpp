// The drives and boosts: their cost in stereo (the shared block loop measures them at their mono default),
// silent buffers after a burst against buffers of signal, and how far below a 997 Hz tone their aliasing
// lies at the defaults and with the drive or gain turned all the way up.

#include "bench/BlockTiming.h"
#include "bench/rig/Aliasing.h"
#include "rig/model/BlockRegistry.h"

#include <benchmark/benchmark.h>

#include <iterator>

namespace
{
constexpr double hostRate = 48000.0;

struct DriveType
{
    const char* id;
    const char* driveParam;
};
constexpr DriveType driveTypes[] = {
    { "od_wanderer", "drive1" }, { "od_kilt10", "gain" },     { "od_kiltv2", "gain" },
    { "od_benson", "gain" },     { "od_glory", "drive" },     { "od_moonshine", "drive" },
    { "od_protein", "bluedrive" }, { "boost_spark", "boost" }, { "boost_ep", "gain" },
    { "boost_germanium", "volume" }, { "boost_katana", "level" },
};
constexpr int numTypes = (int) std::size (driveTypes);

std::unique_ptr<rig::Block> makeBlock (int index, bool stereo, int blockSize)
{
    const auto* type = rig::BlockRegistry::find (driveTypes[index].id);
    auto block = type->create();
    block->setLiveValue (type->paramIndex ("canais"), stereo ? 1.0f : 0.0f);
    block->prepare (hostRate, blockSize);
    return block;
}

void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, (random.nextFloat() - 0.5f) * 0.5f);
}

void stereoCost (benchmark::State& state)
{
    const int index = (int) state.range (0), blockSize = (int) state.range (1);
    state.SetLabel (driveTypes[index].id);
    auto block = makeBlock (index, true, blockSize);
    juce::AudioBuffer<float> input (2, blockSize * 16), buffer (2, blockSize);
    juce::Random random (5);
    fillNoise (input, random);
    int position = 0;
    bench_support::timeBlocks (state, blockSize, 16, hostRate, [&] {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input, ch, (position % 16) * blockSize, blockSize);
        ++position;
        block->process (buffer, blockSize, { hostRate, 120.0 });
    });
}
BENCHMARK (stereoCost)
    ->ArgNames ({ "type", "block" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, numTypes - 1, 1), { 64, 256 } })
    ->Unit (benchmark::kMicrosecond);

// A second of signal, then silence for as long as the measurement runs: the silent buffers must cost what
// signal buffers cost, with no slow denormal arithmetic as the states die away.
void silenceAfterBurst (benchmark::State& state)
{
    const int index = (int) state.range (0);
    const bool silent = state.range (1) == 1;
    constexpr int blockSize = 256;
    state.SetLabel (std::string (driveTypes[index].id) + (silent ? " silent" : " signal"));
    auto block = makeBlock (index, false, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (9);
    for (int b = 0; b < (int) hostRate / blockSize; ++b)
    {
        fillNoise (buffer, random);
        block->process (buffer, blockSize, { hostRate, 120.0 });
    }
    bench_support::timeBlocks (state, blockSize, 16, hostRate, [&] {
        if (silent)
            buffer.clear();
        else
            fillNoise (buffer, random);
        block->process (buffer, blockSize, { hostRate, 120.0 });
    });
}
BENCHMARK (silenceAfterBurst)
    ->ArgNames ({ "type", "silent" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, numTypes - 1, 1), { 0, 1 } })
    ->Unit (benchmark::kMicrosecond);

// Reported, not judged: the strongest non-harmonic component below the fundamental, in dB.
void aliasing (benchmark::State& state)
{
    const int index = (int) state.range (0);
    const bool flatOut = state.range (1) == 1;
    const auto& drive = driveTypes[index];
    state.SetLabel ((juce::String (drive.id) + (flatOut ? juce::String (" ") + drive.driveParam + " at max" : " defaults")).toStdString());
    double belowDb = 0.0;
    for (auto _ : state)
    {
        auto block = makeBlock (index, false, 256);
        if (flatOut)
        {
            const int param = block->type().paramIndex (drive.driveParam);
            block->setLiveValue (param, block->type().params[(size_t) param].max);
        }
        belowDb = blockbench::aliasingBelowFundamentalDb (*block, hostRate, 256);
    }
    state.counters["alias_below_fundamental_db"] = belowDb;
}
BENCHMARK (aliasing)
    ->ArgNames ({ "type", "max_drive" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, numTypes - 1, 1), { 0, 1 } })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
} // namespace
