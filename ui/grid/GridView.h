#pragma once

#include "rig/model/Rig.h"
#include "ui/grid/GridMenus.h"
#include "ui/widgets/LongPress.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ui
{
/**
    The rig's block grid drawn as a signal chain from an INPUT box to an OUTPUT box: two paths, each a main lane
    and a parallel lane of eight slots. The player selects, adds, moves, switches and edits blocks here; the main
    view owns the grid, hands it its callbacks and reads or sets the selection. Message thread.
*/
class GridView : public juce::Component,
                 public juce::TooltipClient
{
public:
    /** Where the grid's rows and tiles stand at its size and with the lanes open now (pixels; `scale` is the
        rows' share of their full height). */
    struct Geometry
    {
        float slotsLeft = 0.0f;
        float slotWidth = 100.0f;
        float scale = 1.0f;
        float mainTop[2] {};
        float parallelTop[2] {};
        float parallelHeight[2] {};
        float tileSize = 76.0f;
        float parallelTileSize = 58.0f;
    };

    /** What is selected: a cell, a path's merge or split marker, or the INPUT (1) or OUTPUT (2) box; one at a time. */
    struct Selection
    {
        rig::Cell cell;
        int merge = -1;
        int split = -1;
        int node = 0;
    };
    static constexpr int inputNode = 1;
    static constexpr int outputNode = 2;

    /** What the grid tells its owner. */
    struct Callbacks
    {
        std::function<void (rig::Cell)> cellSelected;
        std::function<void (int)> mergeSelected;
        std::function<void (int)> splitSelected;
        std::function<void()> inputSelected;
        std::function<void()> outputSelected;
        /** Asked by the block menu to learn a MIDI control for footswitch 0..11. */
        std::function<void (int)> learnFootswitch;
    };

    explicit GridView (rig::Rig& rig);
    ~GridView() override;

    void setCallbacks (Callbacks callbacks);

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Repaints the grid when what it shows of the rig (blocks, their switches and labels, the parallel
        regions, the input gate) differs from what it last drew; the main view's timer calls it. */
    void refresh();

    const Selection& getSelection() const { return selection; }
    /** Makes the cell the selection, clearing markers and boxes, and repaints; tells nobody. */
    void select (rig::Cell cell);
    /** Ends a drag without dropping it; the main view calls this when a preset replaces the grid's blocks. */
    void cancelDrag();
    /** Why the block under the pointer cannot play its file, in the player's language; empty when it can or when
        no block is there. The tile shows a mark for it. */
    juce::String getTooltip() override;

private:
    friend struct GridViewProbe; // the tests read the layout, take the menus' steps and fire the held touch

    /** Computes the geometry from the size and the lanes open now. */
    void layout();
    /** Whether the path's parallel lane is drawn open: while dragging, while a slot of it is selected, or while
        it holds a block. */
    bool laneOpen (int path) const;
    /** Whether the lane is open apart from a drag: a slot of it selected, or a block in it. */
    bool laneOpenAtRest (int path) const;
    /** The slot under a point (a closed lane's strip included); invalid when none. */
    rig::Cell cellAt (juce::Point<float> position) const;

    /** Shows the menu of block types for a (meant to be empty) slot. */
    void showAddMenu (rig::Cell cell);
    /** Shows the menu of the block at the cell; nothing when there is none. */
    void showBlockMenu (rig::Cell cell);
    /** What the add menu's item `result` does to what it was opened on (0 or less: dismissed). */
    void addMenuResult (int result, const MenuTarget& target);
    /** What the block menu's item `result` does to what it was opened on (0 or less: dismissed). */
    void blockMenuResult (int result, const MenuTarget& target);

    /** Makes the path's merge marker the selection and repaints; tells nobody. */
    void selectMerge (int path);
    /** Makes the path's split marker the selection and repaints; tells nobody. */
    void selectSplit (int path);
    /** Makes the INPUT or OUTPUT box (`inputNode`, `outputNode`; 0 neither) the selection and repaints; tells nobody. */
    void selectNode (int node);
    /** Marks the slot under the pointer (invalid: none) and repaints when that changed. */
    void hover (rig::Cell cell);

    /** The screen square a menu opened on the cell points at. */
    juce::Rectangle<int> menuArea (rig::Cell cell) const;

    rig::Rig& rig;
    Callbacks callbacks;
    Geometry geometry;
    Selection selection;
    rig::Cell hovered;
    rig::Cell dragSource;
    /** The block pressed at `dragSource`: a drop moves it only while it is still there. */
    std::weak_ptr<rig::Block> dragBlock;
    bool dragging = false;
    LongPress longPress;
    rig::Cell pressed;
    juce::Point<float> dragPosition;
    juce::String drawnRigLook;

    /** Makes the cell the selection and tells the owner. */
    void choose (rig::Cell cell);
    /** Drops the drag and the block it carried. */
    void forgetDrag();
    /** Does what a menu's result leaves to the grid: selects, asks for MIDI learn, tells, repaints. */
    void follow (const MenuOutcome& outcome);
    void paintPath (juce::Graphics& g, int path);
    void paintMainLane (juce::Graphics& g, int path, rig::Cell dropTarget);
    void paintParallelLane (juce::Graphics& g, int path, rig::Cell dropTarget);
    /** Paints the cell's block over its cleared `ground` and returns it; null, painting nothing, when the cell is
        empty or its block is being dragged. */
    rig::Block* paintTile (juce::Graphics& g, rig::Cell cell, juce::Rectangle<float> tile, juce::Rectangle<float> ground);
    /** What the paint shows of the rig, as text: equal texts give equal pictures. */
    juce::String rigLook() const;
    /** Centre line of the path's main tiles. */
    float rowCentre (int path) const;
    float slotCentre (int slot) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridView)
};
} // namespace ui
