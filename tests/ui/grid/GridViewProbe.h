#pragma once

#include "ui/grid/GridView.h"

namespace ui
{
/** Reads the grid's layout and drag, reaches its callbacks and fires its held-touch gesture (JUCE's Linux
    windowing delivers no touches). */
struct GridViewProbe
{
    GridView& grid;

    const GridView::Geometry& geometry() const { return grid.geometry; }
    const GridView::Callbacks& callbacks() const { return grid.callbacks; }
    LongPress& longPress() const { return grid.longPress; }
    bool isDragging() const { return grid.dragging; }
};
} // namespace ui
