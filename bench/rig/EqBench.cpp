// The graphic equalisers' design on the audio thread: a slider moving in every buffer, as when an
// expression pedal drives a band, makes every buffer solve the band gains afresh. A level moving in every buffer
// designs nothing: its cost beside the moving slider's shows whether a needless design crept in. 48 kHz stereo.

#include "bench/BlockTiming.h"
#include "rig/model/Block.h"
#include "rig/model/BlockRegistry.h"

#include <benchmark/benchmark.h>

#include <iterator>

namespace
{
constexpr double hostRate = 48000.0;
const char* const graphicTypes[] = { "eq_10", "eq_6", "eq_7", "eq_mark" };

constexpr int positions = 64;

// Times a block of type `id` over a steady noise, `move (block, step)` setting its controls before each buffer.
template <typename Move>
void timeWithMovingControl (benchmark::State& state, const char* id, Move move)
{
    const auto* type = rig::BlockRegistry::find (id);
    const int blockSize = (int) state.range (1);
    state.SetLabel (type->id.toStdString());

    auto block = type->create();
    block->prepare (hostRate, blockSize);
    block->setLiveValue (type->paramIndex ("canais"), 1.0f);

    juce::Random random (3);
    juce::AudioBuffer<float> input (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (ch, i, (random.nextFloat() - 0.5f) * 0.5f);
    juce::AudioBuffer<float> buffer (2, blockSize);
    const rig::ProcessInfo info { hostRate, 120.0 };

    int step = 0;
    bench_support::timeBlocks (state, blockSize, positions, hostRate, [&] {
        move (*block, step++ % positions);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input, ch, 0, blockSize);
        block->process (buffer, blockSize, info);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    });
}

void graphicWithMovingSlider (benchmark::State& state)
{
    timeWithMovingControl (state, graphicTypes[state.range (0)], [] (rig::Block& block, int step) {
        // A pedal sweeping the second band through its travel, with a few others set.
        const float range = block.type().params[0].max;
        block.setLiveValue (1, range * ((float) step / (positions / 2) - 1.0f));
        block.setLiveValue (3, 0.5f * range);
        block.setLiveValue (0, -0.25f * range);
    });
}
BENCHMARK (graphicWithMovingSlider)
    ->ArgNames ({ "type", "block" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, (int) std::size (graphicTypes) - 1, 1), { 64, 256 } })
    ->Unit (benchmark::kMicrosecond);

// Every equaliser with its level driven by a pedal and one band set: only the output gain moves.
const char* const equaliserTypes[] = { "eq_10", "eq_6", "eq_7", "eq_mark", "eq_param" };

void equaliserWithMovingLevel (benchmark::State& state)
{
    timeWithMovingControl (state, equaliserTypes[state.range (0)], [] (rig::Block& block, int step) {
        const auto& params = block.type().params;
        const int level = block.type().paramIndex ("level");
        const auto& levelSpec = params[(size_t) level];
        block.setLiveValue (1, 0.5f * params[1].max);
        block.setLiveValue (level, levelSpec.min + (levelSpec.max - levelSpec.min) * (float) step / positions);
    });
}
BENCHMARK (equaliserWithMovingLevel)
    ->ArgNames ({ "type", "block" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, (int) std::size (equaliserTypes) - 1, 1), { 64, 256 } })
    ->Unit (benchmark::kMicrosecond);
} // namespace
