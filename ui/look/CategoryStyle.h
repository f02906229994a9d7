#pragma once

#include <juce_graphics/juce_graphics.h>

namespace rig
{
class Block;
}

/**
    The look of a block category: its accent colour and its glyph key. One table serves the grid, the block panel,
    the browser and the stage view, so a category reads the same everywhere.
*/
namespace ui
{
/** The accent of category 0..11; any other value gives the utilities' grey. */
juce::Colour categoryAccent (int category);

/** The glyph key of category 0..11 (see ui::glyphs); any other value gives "util". */
juce::String categoryGlyph (int category);

/** A capture block is drawn by what it captured (its icon variant, clamped to 0..3), every other block by its
    type's category. */
juce::Colour blockAccent (const rig::Block& block);
juce::String blockGlyph (const rig::Block& block);
} // namespace ui
