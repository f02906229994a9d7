/*
 * Edits the footswitch rows and ties them to the blocks present now. Rows hold only uids, which
 * may name blocks that no longer exist; resolve looks each one up on every call and skips what it
 * cannot find. The list of driven blocks is built from resolve, so it agrees with what a press
 * would do. Edits to a number that names no row are ignored.
 */
#include "rig/model/FootswitchTable.h"

#include <algorithm>

namespace rig
{
bool FootswitchRow::switches (int uid) const
{
    return std::find (uids.begin(), uids.end(), uid) != uids.end();
}

Block* DrivenBlocks::first() const noexcept
{
    if (! switched.empty())
        return switched.front();
    return byFunctions.empty() ? nullptr : byFunctions.front();
}

//======================================================================================================
const FootswitchRow& FootswitchTable::row (int index) const
{
    // Callers get a reference, so the empty row must outlive the call; resolving a bad index such
    // as -1 thus yields two empty lists.
    static const FootswitchRow none;
    return isRow (index) ? rows[(size_t) index] : none;
}

void FootswitchTable::addBlock (int row, int uid)
{
    if (isRow (row) && ! rows[(size_t) row].switches (uid))
        rows[(size_t) row].uids.push_back (uid);
}

void FootswitchTable::removeBlock (int row, int uid, const FindBlock& find)
{
    if (! isRow (row))
        return;
    auto& uids = rows[(size_t) row].uids;
    // The uid must go before the row is resolved below, or the removed block would still count as
    // driven and the name would stay.
    uids.erase (std::remove (uids.begin(), uids.end(), uid), uids.end());
    // A label outlives its last block only while one of its functions still drives something.
    if (drivenBlocks (row, find).empty())
        rows[(size_t) row].name = {};
}

void FootswitchTable::setFunctions (int row, std::vector<int> uids, std::vector<FootswitchAction> functions)
{
    if (! isRow (row))
        return;
    // No duplicate check here, unlike addBlock: a uid given twice resolves to its block twice.
    // removeBlock and forgetBlock erase every copy.
    rows[(size_t) row].uids = std::move (uids);
    rows[(size_t) row].functions = std::move (functions);
}

void FootswitchTable::setName (int row, const juce::String& name)
{
    if (isRow (row))
        rows[(size_t) row].name = name;
}

void FootswitchTable::setColour (int row, std::uint32_t colour)
{
    if (isRow (row))
        rows[(size_t) row].colour = colour;
}

void FootswitchTable::setMomentary (int row, bool momentary)
{
    if (isRow (row))
        rows[(size_t) row].momentary = momentary;
}

void FootswitchTable::clearRow (int row)
{
    if (isRow (row))
        rows[(size_t) row] = {};
}

void FootswitchTable::clear()
{
    rows.fill ({});
}

void FootswitchTable::forgetBlock (int uid)
{
    for (auto& each : rows)
    {
        each.uids.erase (std::remove (each.uids.begin(), each.uids.end(), uid), each.uids.end());
        auto& functions = each.functions;
        functions.erase (std::remove_if (functions.begin(), functions.end(), [uid] (const auto& f) { return f.uid == uid; }),
                         functions.end());
    }
}

int FootswitchTable::rowOf (int uid) const
{
    for (int f = 0; f < numRows; ++f)
        if (rows[(size_t) f].switches (uid))
            return f;
    return -1;
}

DrivenBlocks FootswitchTable::drivenBlocks (int index, const FindBlock& find) const
{
    // What a press would drive: a function that resolves to nothing drives no block.
    const auto drive = resolve (index, find);
    // A block can stand in both lists, and several times in byFunctions, once for each of its
    // resolved functions.
    DrivenBlocks driven { drive.blocks(), {} };
    for (const auto& run : drive.functions())
        driven.byFunctions.push_back (run.block);
    return driven;
}

FootswitchDrive FootswitchTable::resolve (int index, const FindBlock& find) const
{
    std::vector<FootswitchDrive::Run> runs;
    for (const auto& function : row (index).functions)
    {
        auto* block = find (function.uid);
        if (block == nullptr)
            continue;
        // An empty id and an unknown one both end up negative, so the next test reads the id
        // again: only an empty one may pass as -1, the on state.
        const int param = function.param.isEmpty() ? -1 : block->type().paramIndex (function.param);
        if (function.param.isNotEmpty() && param < 0)
            continue;
        runs.push_back ({ block, param, function.off, function.on });
    }
    std::vector<Block*> switched;
    for (const int uid : row (index).uids)
        if (auto* block = find (uid))
            switched.push_back (block);
    return { std::move (switched), std::move (runs) };
}
} // namespace rig
