#pragma once

#include "bench/BlockTiming.h"
#include "rig/model/Block.h"
#include "rig/model/BlockRegistry.h"

#include <benchmark/benchmark.h>

namespace benchrig
{
constexpr double movingControlRate = 48000.0;
/** The places in a moving control's repeating cycle. */
constexpr int positions = 64;

/** Times a block of type `id` over a steady noise at 48 kHz in stereo, buffers of `state.range (1)`, with
    `move (block, step)` setting its controls before each buffer, `step` running 0 to `positions` - 1. */
template <typename Move>
void timeWithMovingControl (benchmark::State& state, const char* id, Move move)
{
    const auto* type = rig::BlockRegistry::find (id);
    const int blockSize = (int) state.range (1);
    state.SetLabel (type->id.toStdString());

    auto block = type->create();
    block->prepare (movingControlRate, blockSize);
    // Both channels through the block where it offers the choice; a type without it ignores the write.
    block->setLiveValue (type->paramIndex ("canais"), 1.0f);

    juce::Random random (3);
    juce::AudioBuffer<float> input (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (ch, i, (random.nextFloat() - 0.5f) * 0.5f);
    juce::AudioBuffer<float> buffer (2, blockSize);
    const rig::ProcessInfo info { movingControlRate, 120.0 };

    int step = 0;
    bench_support::timeBlocks (state, blockSize, positions, movingControlRate, [&] {
        move (*block, step++ % positions);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input, ch, 0, blockSize);
        block->process (buffer, blockSize, info);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    });
}

/** Sets `block`'s level to `step`'s place along its whole range. */
inline void moveLevel (rig::Block& block, int step)
{
    const int level = block.type().paramIndex ("level");
    const auto& spec = block.type().params[(size_t) level];
    block.setLiveValue (level, spec.min + (spec.max - spec.min) * (float) step / positions);
}
} // namespace benchrig
