#pragma once

#include "ui/panel/BlockPanelPages.h"

namespace ui
{
/** Reaches the split and merge pages' region selectors, which the tests read and choose from. */
struct BlockPanelPagesProbe
{
    BlockPanelPages& pages;

    juce::ComboBox& startSelector() const { return pages.start; }
    juce::ComboBox& endSelector() const { return pages.end; }
    /** The slot of the start selector; empty while none shows. */
    juce::Rectangle<int> startSlot() const { return pages.startCardBounds; }
};
} // namespace ui
