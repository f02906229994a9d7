#pragma once

#include "ui/panel/CardLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace rig
{
class Rig;
} // namespace rig

namespace ui
{
class BlockPanelCards;

/**
    The pages of the rig's own settings on the block panel: the input gate, the output stage, and a path's
    split or merge with the selectors of its parallel region. The pages write the rig's atomics and nothing
    else: the audio thread takes the new value at its next sub-block, with no rebuild and no change message;
    only moving the region rebuilds. The region selectors are children of the panel with the component IDs
    "regionStart" and "regionEnd". Message thread.
*/
class BlockPanelPages
{
public:
    /** The texts of a page's header. */
    struct Texts
    {
        juce::String heading, subheading, description;
    };

    /** Pages whose cards go to `cards` and whose region selectors are children of `host`; `showSplit` shows the
        split page again once its type has changed. */
    BlockPanelPages (juce::Component& host, rig::Rig& rig, BlockPanelCards& cards, std::function<void (int)> showSplit);

    /** Each adds its page's cards to the (cleared) cards and gives the header's texts; the split and merge pages
        give nothing for a path that does not exist. */
    Texts input();
    Texts output();
    std::optional<Texts> split (int path);
    std::optional<Texts> merge (int path);
    /** Hides the region selectors: no split or merge page shows. */
    void hide();

    /** The path whose split or merge page shows, or -1. */
    int regionPath() const { return path; }
    /** The slots the region selectors take after the cards. */
    int slotsTaken() const { return path >= 0 ? 2 : 0; }
    /** Places the region selectors in slots `firstSlot` and the one after. */
    void layout (const cardLayout::Grid& grid, int firstSlot);
    void paint (juce::Graphics& g) const;

private:
    void addMergeCards (int path, bool split);
    void regionSelectorChanged();
    void showRegionSelectors (int path);

    juce::Component& host;
    rig::Rig& rig;
    BlockPanelCards& cards;
    std::function<void (int)> showSplit;
    int path = -1;
    juce::ComboBox start, end;
    juce::Rectangle<int> startCardBounds, endCardBounds;

    JUCE_DECLARE_NON_COPYABLE (BlockPanelPages)
};
} // namespace ui
