#include "rig/model/GridEditFades.h"

#include <algorithm>
#include <cmath>

namespace rig
{
void GridEditFades::enter (Block& block, bool heard, double sampleRate) const
{
    if (heard)
        block.enterFadedOut ((int) std::ceil (arrivalSettleSeconds * sampleRate));
}

void GridEditFades::letGo (Cell cell, const std::shared_ptr<Block>& block, bool heard)
{
    if (block == nullptr)
        return;
    // A block that waits has never played in its cell; it already fades out of the cell it left.
    if (isWaiting (block.get()))
        waiting.erase (std::find (waiting.begin(), waiting.end(), block));
    else if (heard)
        departing.push_back ({ cell, block });
}

void GridEditFades::holdBackMove (Cell from, Cell to, const std::shared_ptr<Block>& block, bool heard)
{
    const bool regionPlays = runRegions[(size_t) to.path].first >= 0 && ! regionsLeaving[(size_t) to.path];
    if (block == nullptr || to.lane != 1 || regionPlays || isWaiting (block.get()) || ! heard)
        return;
    departing.push_back ({ from, block });
    waiting.push_back (block);
}

bool GridEditFades::isWaiting (const Block* block) const
{
    return std::any_of (waiting.begin(), waiting.end(), [block] (const auto& w) { return w.get() == block; });
}

void GridEditFades::placedGrid (const Grid& grid, Grid& placed) const
{
    for (int p = 0; p < numPaths; ++p)
        for (int l = 0; l < numLanes; ++l)
            for (int s = 0; s < numSlots; ++s)
                if (! isWaiting (grid[p][l][s].get()))
                    placed[p][l][s] = grid[p][l][s];
}

void GridEditFades::lay (RigRuntime::Plan& plan, bool heard)
{
    for (int p = 0; p < numPaths; ++p)
    {
        auto& region = plan.regions[(size_t) p];
        // The merge stops adding lane B over a fade, not at once: the emptied region plays on until it is silent.
        if (region.first < 0 && heard && runRegions[(size_t) p].first >= 0)
        {
            region = runRegions[(size_t) p];
            plan.regionLeaving[(size_t) p] = true;
        }
    }
    for (const auto& gone : departing)
    {
        // A block leaving a parallel lane keeps the lane running where it stood while it fades.
        auto& [start, end] = plan.regions[(size_t) gone.cell.path];
        if (gone.cell.lane == 1 && start >= 0)
        {
            start = std::min (start, gone.cell.slot);
            end = std::max (end, gone.cell.slot + 1);
        }
        plan.leaving.push_back ({ gone.cell.path, gone.cell.lane, gone.cell.slot, gone.block });
    }
    runRegions = plan.regions;
    regionsLeaving = plan.regionLeaving;
}

bool GridEditFades::fading() const
{
    const bool regionLeaves = std::any_of (regionsLeaving.begin(), regionsLeaving.end(), [] (bool l) { return l; });
    return ! departing.empty() || regionLeaves;
}

void GridEditFades::fadedOut()
{
    departing.clear();
    runRegions.fill ({ -1, -1 });
}

void GridEditFades::placeWaiting (int scene, bool heard, double sampleRate)
{
    for (const auto& block : std::exchange (waiting, {}))
    {
        // No snapshot runs the block now, so its state may go back to silence.
        block->reset();
        block->applyScene (scene);
        enter (*block, heard, sampleRate);
    }
}

void GridEditFades::settle()
{
    departing.clear();
    waiting.clear();
}

void GridEditFades::clear()
{
    settle();
    runRegions.fill ({ -1, -1 });
}
} // namespace rig
