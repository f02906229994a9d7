#pragma once

#include "ui/panel/BlockPanel.h"

namespace ui
{
/** Reaches the block panel's menus, which the tests drive where a popup menu stands in for a player's pick, and
    the header's and the footer's whole texts, which the paint cuts to the room they have. */
struct BlockPanelProbe
{
    BlockPanel& panel;

    BlockPanelMenus& menus() { return panel.menus; }
    /** The header's texts as the page shows them. */
    const BlockPanelPages::Texts& headerTexts() const { return panel.header; }
    /** The text the footer shows now. */
    juce::String footerText() const { return panel.footerText(); }
};
} // namespace ui
