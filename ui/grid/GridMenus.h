#pragma once

#include "rig/model/Rig.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The grid's two context menus as data: the add menu of an empty slot and the block menu of a slot holding a
    block, with the rules their results follow. The grid view shows them and acts on their results. Message thread.
*/
namespace ui
{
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

/** The same slot in the path's other lane. */
rig::Cell otherLane (rig::Cell cell);

/** Where a duplicate of the cell's block goes: the first empty slot after it in its lane; invalid when none. */
rig::Cell duplicateTarget (const rig::Rig& rig, rig::Cell source);

/** The footswitch MIDI learn takes for a block: the first it is on, else the first without blocks; -1 when all
    twelve hold blocks. */
int learnFootswitch (const rig::Rig& rig, int uid);
} // namespace ui
