#pragma once

#include "ui/panel/BlockPanel.h"

namespace ui
{
/** Reaches the block panel's menus, which the tests drive where a popup menu stands in for a player's pick (a
    popup menu cannot be driven headless). */
struct BlockPanelProbe
{
    BlockPanel& panel;

    BlockPanelMenus& menus() { return panel.menus; }
};
} // namespace ui
