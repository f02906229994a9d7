#pragma once

#include "ui/grid/GridView.h"

namespace ui
{
/** Reads the grid's layout, reaches its callbacks, takes its popup menus' steps (a popup menu cannot be driven
    headless) and fires its held-touch gesture (JUCE's Linux windowing delivers no touches). */
struct GridViewProbe
{
    GridView& grid;

    const GridView::Geometry& geometry() const { return grid.geometry; }
    LongPress& longPress() const { return grid.longPress; }

    /** Computes the geometry from the size and the lanes open now. */
    void layout() { grid.layout(); }
    /** Whether the path's parallel lane is drawn open. */
    bool laneOpen (int path) const { return grid.laneOpen (path); }

    /** Does what the add menu's item `result` does to what it was opened on (0 or less: dismissed). */
    void addMenuResult (int result, const MenuTarget& target) { grid.addMenuResult (result, target); }
    /** Does what the block menu's item `result` does to what it was opened on (0 or less: dismissed). */
    void blockMenuResult (int result, const MenuTarget& target) { grid.blockMenuResult (result, target); }
};
} // namespace ui
