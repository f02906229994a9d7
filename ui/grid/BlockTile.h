#pragma once

#include "rig/model/Block.h"

#include <juce_graphics/juce_graphics.h>

/**
    One slot of the grid as the player sees it: a block's tile with its switch, glyph, file badge and problem
    mark, an empty slot's dashed square, and the label under a tile. The grid view and the drag it carries draw
    through these. Message thread.
*/
namespace ui
{
/** One block tile, its square centred in `area`; every alpha is multiplied by `opacity`. */
void paintBlockTile (juce::Graphics& g, const rig::Block& block, juce::Rectangle<float> area, bool isSelected, float opacity);
/** An empty slot's dashed square with its plus; with a `labelWidth` above 0, "adicionar" under it, that wide. */
void paintEmptyTile (juce::Graphics& g, juce::Rectangle<float> area, bool highlighted, float labelWidth);

/** The label under a tile: the block's name (`blockName`), or `loadingName` while its file loads; with `markOff`,
    a switched-off block's label says so. */
juce::String blockLabel (const rig::Block& block, bool markOff);
/** The file badge's text: the first three letters or digits of the file label, in capitals. */
juce::String fileBadge (const juce::String& fileLabel);
} // namespace ui
