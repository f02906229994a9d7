#pragma once

#include "ui/panel/BlockPanel.h"

namespace ui
{
/** Reaches the block panel's menus and cards, which the tests drive where a popup menu or a made-up set of cards
    stands in for a player's pick, the weak reference a menu keeps to the block shown, and the header's and the
    footer's whole texts, which the paint cuts to the room they have. */
struct BlockPanelProbe
{
    BlockPanel& panel;

    BlockPanelCards& cards() { return panel.cards; }
    BlockPanelMenus& menus() { return panel.menus; }
    /** The header's texts as the page shows them. */
    const BlockPanelPages::Texts& headerTexts() const { return panel.header; }
    /** The weak reference to the block shown, which a menu or an editor keeps to tell it from a successor. */
    std::weak_ptr<rig::Block> shownReference() const { return panel.shown.reference(); }
    /** The text the footer shows now. */
    juce::String footerText() const { return panel.footerText(); }
};
} // namespace ui
