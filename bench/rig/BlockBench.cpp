// Cost of the blocks on the audio thread: every built type at its catalogue defaults, 48 kHz stereo, in
// blocks of 64 and 256 samples. A family that lands adds its type ids to `typeIds`.

#include "bench/BufferCosts.h"
#include "rig/model/Block.h"
#include "rig/model/BlockRegistry.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <time.h>

namespace
{
using bench_support::threadSeconds;
constexpr double hostRate = 48000.0;

const char* const typeIds[] = {
    "amp_brit", "amp_twin", "cab_brit", "cab_twin",
    "dly_digital", "dly_dual", "dly_tape", "dly_swell", "dly_reverse", "dly_pingpong",
    "rev_spring", "rev_plate", "rev_hall", "rev_chamber", "rev_room", "rev_cloud", "rev_shimmer", "rev_glitz",
    "eq_10", "eq_6", "eq_7", "eq_mark", "eq_param", "comp_sp", "comp_fet", "comp_opto", "util_volume", "util_gain",
    "od_wanderer", "od_kilt10", "od_kiltv2", "od_benson", "od_glory", "od_moonshine", "od_protein",
    "boost_spark", "boost_ep", "boost_germanium", "boost_katana",
    "mod_juliet", "mod_basictrem", "mod_monolith", "mod_rotary", "mod_supreme",
    "pitch_micro", "pitch_ricochet", "pitch_whammy", "util_freeze",
};
constexpr int numTypes = (int) std::size (typeIds);

// Reports the mean cost per sample and the share of one core that real time at 48 kHz takes, on
// average and in the slowest block.
void processType (benchmark::State& state)
{
    const auto* type = rig::BlockRegistry::find (typeIds[state.range (0)]);
    const int blockSize = (int) state.range (1);
    state.SetLabel (type->id.toStdString());

    auto block = type->create();
    block->prepare (hostRate, blockSize);

    juce::Random random (5);
    juce::AudioBuffer<float> input (2, blockSize * 64);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (ch, i, (random.nextFloat() - 0.5f) * 0.5f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    const rig::ProcessInfo info { hostRate, 120.0 };
    // One block outside the measurement: the first touches every ring and configures the filters.
    buffer.clear();
    block->process (buffer, blockSize, info);

    double totalSeconds = 0.0, worstSeconds = 0.0;
    int blocks = 0;
    for (auto _ : state)
    {
        const int offset = (blocks % 64) * blockSize;
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input, ch, offset, blockSize);
        const double start = threadSeconds();
        block->process (buffer, blockSize, info);
        const double seconds = threadSeconds() - start;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        totalSeconds += seconds;
        worstSeconds = std::max (worstSeconds, seconds);
        ++blocks;
    }

    const double blockSeconds = blockSize / hostRate;
    state.counters["ns_per_sample"] = totalSeconds / blocks / blockSize * 1e9;
    state.counters["core_pct_mean"] = totalSeconds / blocks / blockSeconds * 100.0;
    state.counters["core_pct_worst"] = worstSeconds / blockSeconds * 100.0;
}
BENCHMARK (processType)
    ->ArgNames ({ "type", "block" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, numTypes - 1, 1), { 64, 256 } })
    ->Unit (benchmark::kMicrosecond);
} // namespace
