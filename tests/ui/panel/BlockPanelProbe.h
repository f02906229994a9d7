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
    /** The header's texts as the page shows them. */
    const BlockPanelPages::Texts& headerTexts() const { return panel.header; }
    /** Reads the shown block's footswitch and pedals again, as a change of the rig does. */
    void updateChips() { panel.updateChips(); }
    /** The chips of the header: the block's footswitch and pedals. */
    const juce::StringArray& chipTexts() const { return panel.chips; }
    /** The weak reference to the block shown, which a menu or an editor keeps to tell it from a successor. */
    std::weak_ptr<rig::Block> shownReference() const { return panel.shown.reference(); }
    /** The shown block while it is still the rig's block under the shown uid; null otherwise. */
    rig::Block* shownBlock() const { return panel.shownBlock(); }
    /** The uid of the block page shown; -1 on any other page. */
    int shownUid() const { return panel.shown.uid(); }
    /** The colour of the shown block's category, or the accent. */
    juce::Colour accentColour() const { return panel.accent; }
    /** The text the footer shows now. */
    juce::String footerText() const { return panel.footerText(); }
    /** Whether a page of the rig's own settings (input, output, split, merge) shows. */
    bool showsRigPage() const { return panel.regionMode; }
};
} // namespace ui
