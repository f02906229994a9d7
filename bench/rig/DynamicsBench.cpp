// The compressors saturate at the host rate by design: how far their strongest unwanted component lies
// below a 997 Hz tone, at their defaults and at their strongest settings. And for every equaliser,
// compressor and the volume and gain blocks: silent buffers after a burst, where decaying envelopes and
// filter states could turn denormal, against buffers of signal. 48 kHz stereo.

#include "bench/BlockTiming.h"
#include "bench/rig/Aliasing.h"
#include "rig/model/BlockRegistry.h"

#include <benchmark/benchmark.h>

#include <iterator>
#include <utility>
#include <vector>

namespace
{
constexpr double hostRate = 48000.0;

struct Setting
{
    const char* typeId;
    const char* name;
    std::vector<std::pair<const char*, float>> values;
};

const std::vector<Setting>& aliasingSettings()
{
    static const std::vector<Setting> settings {
        { "comp_sp", "defaults", {} },
        { "comp_sp", "strongest", { { "comp", 2 }, { "blend", 100 }, { "volume", 10 } } },
        { "comp_fet", "defaults", {} },
        { "comp_fet", "strongest", { { "input", 10 }, { "output", 10 }, { "attack", 7 }, { "release", 7 }, { "ratio", 4 } } },
        { "comp_opto", "defaults", {} },
        { "comp_opto", "strongest", { { "peak", 100 }, { "gain", 100 }, { "mode", 1 } } },
    };
    return settings;
}

std::unique_ptr<rig::Block> makeBlock (const char* typeId, const std::vector<std::pair<const char*, float>>& values)
{
    const auto* type = rig::BlockRegistry::find (typeId);
    auto block = type->create();
    for (const auto& [id, v] : values)
        block->setLiveValue (type->paramIndex (id), v);
    return block;
}

// One measurement, reported as counters: aliasing is a property of the sound, not of the time taken.
void compressorAliasing (benchmark::State& state)
{
    const auto& setting = aliasingSettings()[(size_t) state.range (0)];
    state.SetLabel (std::string (setting.typeId) + " " + setting.name);
    double belowDb = 0.0;
    for (auto _ : state)
    {
        auto block = makeBlock (setting.typeId, setting.values);
        belowDb = blockbench::aliasingBelowFundamentalDb (*block, hostRate);
    }
    state.counters["alias_below_fundamental_db"] = belowDb;
}
BENCHMARK (compressorAliasing)
    ->ArgName ("setting")
    ->DenseRange (0, 5, 1)
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);

const char* const scalingTypes[] = { "eq_10", "eq_6", "eq_7", "eq_mark", "eq_param", "comp_sp", "comp_fet",
                                     "comp_opto", "util_volume", "util_gain" };

// range(1) 0: every buffer carries signal. 1: silence, with a loud burst of a tenth of a second every two
// seconds of audio, run untimed, so the silent buffers are the ones in which everything decays.
void signalOrSilenceAfterBurst (benchmark::State& state)
{
    const auto* typeId = scalingTypes[state.range (0)];
    const bool silence = state.range (1) == 1;
    constexpr int blockSize = 256;
    constexpr int silentBuffers = (int) (2.0 * hostRate / blockSize), burstBuffers = (int) (0.1 * hostRate / blockSize);
    state.SetLabel (std::string (typeId) + (silence ? " silence after burst" : " signal"));

    auto block = makeBlock (typeId, { { "canais", 1 } });
    block->prepare (hostRate, blockSize);
    juce::Random random (9);
    juce::AudioBuffer<float> loud (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            loud.setSample (ch, i, (random.nextFloat() - 0.5f) * 1.6f);
    juce::AudioBuffer<float> buffer (2, blockSize);
    const rig::ProcessInfo info { hostRate, 120.0 };
    const auto feed = [&] (bool withSignal) {
        for (int ch = 0; ch < 2; ++ch)
            withSignal ? buffer.copyFrom (ch, 0, loud, ch, 0, blockSize) : buffer.clear (ch, 0, blockSize);
        block->process (buffer, blockSize, info);
    };

    const auto burst = [&] (int position) {
        if (silence && position == 0)
            for (int b = 0; b < burstBuffers; ++b)
                feed (true);
    };
    bench_support::timeBlocks (state, blockSize, silentBuffers, hostRate, burst, [&] {
        feed (! silence);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    });
}
BENCHMARK (signalOrSilenceAfterBurst)
    ->ArgNames ({ "type", "silence" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, (int) std::size (scalingTypes) - 1, 1), { 0, 1 } })
    ->Unit (benchmark::kMicrosecond);
} // namespace
