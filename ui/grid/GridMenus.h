#pragma once

#include "rig/model/Rig.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The grid's two context menus: the add menu of an empty slot and the block menu of a slot holding a block, as
    data, and what their results do to the rig. The grid view shows them and follows what a result leaves to it
    (`MenuOutcome`). Message thread.
*/
namespace ui
{
/** What a grid menu remembers of the slot it was opened on: the cell, and the block standing there then
    (empty for the add menu). A result acts only while that cell still holds that block (or is still empty). */
struct MenuTarget
{
    rig::Cell cell;
    std::weak_ptr<rig::Block> block;
};

/** What a menu's result leaves to the grid once the rig has changed. */
struct MenuOutcome
{
    /** The cell to select, telling the grid's owner; invalid: the selection stays. */
    rig::Cell chosen;
    /** The footswitch whose MIDI control is to be learnt; -1 for none. */
    int learnFootswitch = -1;
    /** MIDI learn found all twelve footswitches holding blocks: the player is told so. */
    bool footswitchesTaken = false;
    bool repaint = false;
};

/** Item ids of the block menu. The add menu's ids are catalogue index + 1. */
namespace blockMenuItem
{
constexpr int toggle = 1;
constexpr int duplicate = 2;
constexpr int otherLane = 3;
constexpr int firstFootswitch = 10; // + footswitch 0..11
constexpr int leaveFootswitches = 30;
constexpr int learnMidi = 40;
constexpr int remove = 99;
constexpr int firstModel = 200; // + catalogue index
} // namespace blockMenuItem

/** Every block type by category, the categories in the current language's alphabetical order. */
juce::PopupMenu buildAddMenu (rig::Cell cell);

/** The menu of the block at the cell; an empty menu when there is none. */
juce::PopupMenu buildBlockMenu (const rig::Rig& rig, rig::Cell cell);

/** Does the add menu's item `result` (0 or less: dismissed) to what the menu was opened on: a block of that type
    in the still empty cell. */
MenuOutcome applyAddMenuResult (rig::Rig& rig, int result, const MenuTarget& target);
/** Does the block menu's item `result` (0 or less: dismissed) to the block the menu was opened on, while it is
    still at its cell. */
MenuOutcome applyBlockMenuResult (rig::Rig& rig, int result, const MenuTarget& target);

/** The same slot in the path's other lane. */
rig::Cell otherLane (rig::Cell cell);

/** Where a duplicate of the cell's block goes: the first empty slot after it in its lane; invalid when none. */
rig::Cell duplicateTarget (const rig::Rig& rig, rig::Cell source);

/** The footswitch MIDI learn takes for a block: the first it is on, else the first without blocks; -1 when all
    twelve hold blocks. */
int learnFootswitch (const rig::Rig& rig, int uid);
} // namespace ui
