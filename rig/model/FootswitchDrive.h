#pragma once

#include "rig/model/Block.h"

#include <vector>

namespace rig
{
/**
    One footswitch row tied to the blocks of the grid it was resolved against: the blocks it switches and its
    functions with their parameters found. `FootswitchTable::resolve` makes it on the message thread; the rig's
    snapshot keeps one per row for the audio thread, and the message thread makes a fresh one for a press. The
    `apply` functions touch only the blocks' relaxed atomics, so either thread may call them; they allocate
    nothing.
*/
class FootswitchDrive
{
public:
    /** A function resolved to its block; `param` -1 drives the block's on state. */
    struct Run
    {
        Block* block = nullptr;
        int param = -1;
        float off = 0.0f;
        float on = 0.0f;
    };

    FootswitchDrive() = default;
    FootswitchDrive (std::vector<Block*> switchedBlocks, std::vector<Run> functionRuns)
        : switched (std::move (switchedBlocks)), runs (std::move (functionRuns))
    {
    }

    /** The row pressed on or off: its blocks switched and every function run with its on or off value, the on
        states kept in `scene`. */
    void apply (bool on, int scene) const noexcept;
    /** Only the functions, as a new snapshot puts the rows back in the states the player left them in. */
    void applyFunctions (bool on, int scene) const noexcept;
    /** Only the parameter functions: after a scene change they win over the values the scene stores. */
    void applyParameters (bool on, int scene) const noexcept;

    /** The blocks the row switches, in assignment order. */
    const std::vector<Block*>& blocks() const noexcept { return switched; }
    /** The functions whose block exists and whose parameter it has, in the row's order. */
    const std::vector<Run>& functions() const noexcept { return runs; }

private:
    std::vector<Block*> switched;
    std::vector<Run> runs;
};
} // namespace rig
