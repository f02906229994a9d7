#pragma once

#include "rig/model/Rig.h"
#include "ui/widgets/LongPress.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ui
{
/** What a grid menu remembers of the slot it was opened on: the cell, and the block standing there then
    (empty for the add menu). A result acts only while that cell still holds that block (or is still empty). */
struct MenuTarget
{
    rig::Cell cell;
    std::weak_ptr<rig::Block> block;
};

/**
    The rig's block grid drawn as a signal chain from an INPUT box to an OUTPUT box: two paths, each a main lane
    and a parallel lane of eight slots. The player selects, adds, moves, switches and edits blocks here; the main
    view owns the grid, assigns its callbacks and reads or writes `selected`. Message thread.
*/
class GridView : public juce::Component,
                 public juce::TooltipClient
{
public:
    explicit GridView (rig::Rig& rig);
    ~GridView() override;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Computes the geometry members from the size and the lanes open now. */
    void layout();
    /** Whether the path's parallel lane is drawn open: while dragging, while a slot of it is selected, or while
        it holds a block. */
    bool laneOpen (int path) const;
    /** Whether the lane is open apart from a drag: a slot of it selected, or a block in it. */
    bool laneOpenAtRest (int path) const;
    /** The slot under a point (a closed lane's strip included); invalid when none. */
    rig::Cell cellAt (juce::Point<float> position) const;
    /** One block tile, its square centred in `area`; every alpha is multiplied by `opacity`. */
    void paintBlock (juce::Graphics& g, rig::Block& block, juce::Rectangle<float> area, bool isSelected, float opacity);
    void paintEmptySlot (juce::Graphics& g, juce::Rectangle<float> area, bool highlighted, bool withLabel);

    /** Shows the menu of block types for a (meant to be empty) slot. */
    void showAddMenu (rig::Cell cell);
    /** Shows the menu of the block at the cell; nothing when there is none. */
    void showBlockMenu (rig::Cell cell);
    /** What the add menu's item `result` does to what it was opened on (0 or less: dismissed). */
    void addMenuResult (int result, const MenuTarget& target);
    /** What the block menu's item `result` does to what it was opened on (0 or less: dismissed). */
    void blockMenuResult (int result, const MenuTarget& target);

    /** Repaints the grid when what it shows of the rig (blocks, their switches and labels, the parallel
        regions, the input gate) differs from what it last drew; the main view's timer calls it. */
    void refresh();

    /** Makes the cell the selection, clearing markers and boxes, and repaints; tells nobody. */
    void select (rig::Cell cell);
    /** Ends a drag without dropping it; the main view calls this when a preset replaces the grid's blocks. */
    void cancelDrag();
    /** The screen square a menu opened on the cell points at. */
    juce::Rectangle<int> menuArea (rig::Cell cell) const;
    /** Why the block under a point cannot play its file, in the player's language; empty when it can or when
        no block is there. The tile shows a mark for it, and its tooltip says it. */
    juce::String tooltipAt (juce::Point<float> position) const;
    juce::String getTooltip() override;

    std::function<void (rig::Cell)> onCellSelected;
    std::function<void (int)> onMergeSelected;
    std::function<void (int)> onSplitSelected;
    std::function<void()> onInputSelected;
    std::function<void()> onOutputSelected;
    /** Asked by the block menu to learn a MIDI control for footswitch 0..11. */
    std::function<void (int)> onLearnFootswitch;

    rig::Rig* rig;

    rig::Cell selected;
    int selectedMerge = -1;
    int selectedSplit = -1;
    /** 0 none, 1 the INPUT box, 2 the OUTPUT box. */
    int selectedNode = 0;
    rig::Cell hovered;
    rig::Cell dragSource;
    /** The block pressed at `dragSource`: a drop moves it only while it is still there. */
    std::weak_ptr<rig::Block> dragBlock;
    bool dragging = false;
    LongPress longPress;
    rig::Cell pressed;
    juce::Point<float> dragPosition;

    float slotsLeft = 0.0f;
    float slotWidth = 100.0f;
    float scale = 1.0f;
    float mainTop[2] {};
    float parallelTop[2] {};
    float parallelHeight[2] {};
    float tileSize = 76.0f;
    float parallelTileSize = 58.0f;

private:
    juce::String drawnRigLook;

    /** Makes the cell the selection and tells the owner. */
    void choose (rig::Cell cell);
    void paintPath (juce::Graphics& g, int path);
    void paintMainLane (juce::Graphics& g, int path, rig::Cell dropTarget);
    void paintParallelLane (juce::Graphics& g, int path, rig::Cell dropTarget);
    /** What the paint shows of the rig, as text: equal texts give equal pictures. */
    juce::String rigLook() const;
    /** The block at a valid cell, or null. */
    std::shared_ptr<rig::Block> blockAt (rig::Cell cell) const;
    /** Centre line of the path's main tiles. */
    float rowCentre (int path) const;
    float slotCentre (int slot) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridView)
};

/** The label under a tile: the loaded file's name, else the translated type name (or its chosen model); with
    `markOff`, a switched-off block's label says so. */
juce::String blockLabel (const rig::Block& block, bool markOff);
/** The file badge's text: the first three letters or digits of the file label, in capitals. */
juce::String fileBadge (const juce::String& fileLabel);
} // namespace ui
