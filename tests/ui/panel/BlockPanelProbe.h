#pragma once

#include "ui/panel/BlockPanel.h"

namespace ui
{
/** Reaches the block panel's header keys, its cards, its menus and its pages, which the tests click and read. */
struct BlockPanelProbe
{
    BlockPanel& panel;

    juce::TextButton& onButton() { return panel.onButton; }
    juce::TextButton& fileButton() { return panel.fileButton; }
    juce::TextButton& menuButton() { return panel.menuButton; }
    BlockPanelCards& cards() { return panel.cards; }
    BlockPanelMenus& menus() { return panel.menus; }
    BlockPanelPages& pages() { return panel.pages; }
};
} // namespace ui
