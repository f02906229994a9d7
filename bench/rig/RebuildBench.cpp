// What one edit of a pedal range costs on the message thread: every step of the block panel's heel or toe
// slider stores the pair and rebuilds the rig. Measured on a full rig (2 paths x 2 lanes x 8 slots) whose
// blocks are each on both pedals and on a footswitch.

#include "rig/model/BlockRegistry.h"
#include "rig/model/Rig.h"

#include <benchmark/benchmark.h>

#include <iterator>
#include <memory>

namespace
{
const char* const typeIds[] = { "od_wanderer", "comp_fet", "eq_10", "mod_supreme", "dly_digital", "util_volume", "amp_brit", "cab_brit" };

/** The first parameter of the block's type that a pedal can sweep (not a choice, not a switch). */
juce::String sweepable (const rig::Block& block, int skip)
{
    for (const auto& spec : block.type().params)
        if (spec.choices.isEmpty() && ! spec.toggle && skip-- == 0)
            return spec.id;
    return block.type().params.front().id;
}

std::unique_ptr<rig::Rig> fullRig()
{
    auto r = std::make_unique<rig::Rig>();
    int k = 0;
    for (int path = 0; path < rig::Rig::numPaths; ++path)
        for (int lane = 0; lane < rig::Rig::numLanes; ++lane)
            for (int slot = 0; slot < rig::Rig::numSlots; ++slot)
                r->addBlock ({ path, lane, slot }, typeIds[(size_t) k++ % std::size (typeIds)]);
    for (auto* block : r->allBlocks())
    {
        r->assignExpression (0, block->uid(), sweepable (*block, 0), 0.0f, 1.0f);
        r->assignExpression (1, block->uid(), sweepable (*block, 1), 0.2f, 0.8f);
        r->assignFootswitch (block->uid() % rig::Rig::numFootswitches, block->uid());
    }
    return r;
}

void rebuildFullRig (benchmark::State& state)
{
    const auto r = fullRig();
    if (r->allBlocks().size() != 32)
        state.SkipWithError ("the rig is not full");
    for (auto _ : state)
        r->rebuild();
    state.counters["blocks"] = (double) r->allBlocks().size();
    state.counters["assignments"] = (double) (r->expressionAssigns (0).size() + r->expressionAssigns (1).size());
}
BENCHMARK (rebuildFullRig)->Unit (benchmark::kMicrosecond);

// One slider step as the range editor makes it: the (uid, parameter) pair takes the new heel and toe, then the rig rebuilds.
void rangeSliderStep (benchmark::State& state)
{
    const auto r = fullRig();
    const auto* block = r->allBlocks().back();
    const auto id = sweepable (*block, 0);
    float heel = 0.0f;
    for (auto _ : state)
    {
        heel = heel >= 1.0f ? 0.0f : heel + 0.01f;
        r->assignExpression (0, block->uid(), id, heel, 1.0f);
    }
}
BENCHMARK (rangeSliderStep)->Unit (benchmark::kMicrosecond);
} // namespace
