#pragma once

#include "rig/model/Rig.h"
#include "ui/browser/BrowserMarks.h"

namespace ui
{

/** The marks of a block: its type id, the file it names (the one on its way while it loads, else the one it plays,
    else the one that failed: `Block::getSavedFile`) and the rounded live value of its first parameter when that is
    the "type" choice, else -1. */
BrowserMarks marksOf (const rig::Block& block);

/** The cell selected after a preset arrives: the first amplifier or capture in lane A of path 0, then of path 1;
    else the first block in the order path 0 lane A, path 0 lane B, path 1 lane A, path 1 lane B; else none. */
rig::Cell defaultCell (const rig::Rig& rig);

/** Where a picked block goes: the selected cell when it is valid, else the first empty main-lane slot of path 0,
    then of path 1; an invalid cell when all sixteen are taken. */
rig::Cell pickTarget (const rig::Rig& rig, rig::Cell selected);

/**
    Puts a block of `typeId` into the cell: a block of that type stays, one of another type is replaced, an
    empty cell gets a new one. A model choice of 0 or more sets the first parameter (limited to its range) in
    all six scenes and reloads the live values from the current scene. A file is loaded in the background.
    Returns the block, or null when none could be made (nothing else is done then).
*/
rig::Block* placeBlock (rig::Rig& rig, rig::Cell cell, const juce::String& typeId, int typeValue, const juce::String& file);

/** The file chooser of a block: captures open in "Capturas", everything else in "IRs", or in the folder of the
    file the block has loaded; the title names what is chosen and the pattern is the type's wildcard. */
struct BlockFileChoice
{
    juce::String title;
    juce::File folder;
    juce::String wildcard;
};
BlockFileChoice blockFileChoice (const rig::Block& block);
} // namespace ui
