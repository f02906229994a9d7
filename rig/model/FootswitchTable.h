#pragma once

#include "rig/model/Block.h"
#include "rig/model/FootswitchDrive.h"
#include "rig/model/RigShape.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace rig
{
/** A footswitch function: one parameter of one block (an empty id means the block's on state). */
struct FootswitchAction
{
    int uid = 0;
    juce::String param;
    float off = 0.0f;
    float on = 0.0f;

    bool operator== (const FootswitchAction&) const = default;
};

/** What one footswitch row holds: the blocks it switches (by uid), its functions, its label, its colour (0 for
    its first block's category colour) and whether it is on only while held. */
struct FootswitchRow
{
    std::vector<int> uids;
    std::vector<FootswitchAction> functions;
    juce::String name;
    std::uint32_t colour = 0;
    bool momentary = false;

    /** Whether the row switches the block `uid` itself (not through a function). */
    bool switches (int uid) const;
};

/** The blocks a row drives, as found in the grid now. */
struct DrivenBlocks
{
    /** The row's own blocks that exist, in assignment order. */
    std::vector<Block*> switched;
    /** The block of each function that resolves (its block exists and has its parameter), in the functions'
        order. */
    std::vector<Block*> byFunctions;

    bool empty() const noexcept { return switched.empty() && byFunctions.empty(); }
    /** The first block the row switches, else the first one a function drives; null when there is none. */
    Block* first() const noexcept;
};

/**
    The rig's twelve footswitch rows and the rules that read them: which blocks a row drives, and the row tied
    to the grid for applying it (`resolve`, whose `FootswitchDrive::apply` both threads call). Rows name blocks
    by uid, so the table is told how to find a block. Message thread; a value type, copied whole when a preset
    is read.
*/
class FootswitchTable
{
public:
    static constexpr int numRows = RigShape::numFootswitches;
    /** The block with that uid in the grid, or null. */
    using FindBlock = std::function<Block* (int uid)>;

    static bool isRow (int row) noexcept { return row >= 0 && row < numRows; }

    /** Row `row`; an empty row for a number that names none. */
    const FootswitchRow& row (int row) const;

    /** Adds the block to the row's blocks unless it is there already. */
    void addBlock (int row, int uid);
    /** Drops the block from the row's blocks; the row's name goes too unless the row still drives a block. */
    void removeBlock (int row, int uid, const FindBlock& find);
    /** Replaces the row's blocks and functions as given (a uid may stand twice); name, colour and flag stay. */
    void setFunctions (int row, std::vector<int> uids, std::vector<FootswitchAction> functions);
    void setName (int row, const juce::String& name);
    void setColour (int row, std::uint32_t colour);
    void setMomentary (int row, bool momentary);
    /** Takes everything off the row: blocks, functions, name, colour and flag. */
    void clearRow (int row);
    /** Clears every row. */
    void clear();
    /** Drops the block from every row's blocks and functions; names, colours and flags stay. */
    void forgetBlock (int uid);

    /** The first row whose own blocks hold the uid, or -1. */
    int rowOf (int uid) const;
    /** The blocks row `row` drives when pressed, as `resolve` ties it; none for a number that names no row. */
    DrivenBlocks drivenBlocks (int row, const FindBlock& find) const;
    /** Row `row` tied to the blocks `find` gives: functions whose block is gone or lacks the parameter drop out,
        as a block may have changed type since the function was made. */
    FootswitchDrive resolve (int row, const FindBlock& find) const;

private:
    std::array<FootswitchRow, numRows> rows;
};
} // namespace rig
