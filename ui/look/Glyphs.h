#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <vector>

/**
    The symbols of the grid's block tiles. Each glyph is a list of elements drawn in order, in a 40 x 40 box
    whose centre is (20, 20). Message thread.
*/
namespace ui
{
/** How an element is drawn; the values are those of the glyph table. */
enum class GlyphKind : int
{
    line = 0,       // stroked
    fill = 1,       // filled
    dimLine = 2,    // stroked in a fainter white, behind the main line
    dashedLine = 3, // stroked in dashes
    knob = 4        // a hollow knob: filled black, then outlined, so it hides the line it sits on
};

struct GlyphElement
{
    GlyphKind kind;
    juce::Path path; // empty when its data did not parse; such an element draws nothing
};

using GlyphMap = std::map<juce::String, std::vector<GlyphElement>>;

/** The glyphs by key ("amp", "cab", "drive", ...), parsed from their SVG path data on the first call. */
const GlyphMap& glyphs();

/** Draws the glyph `key` centred in `box` (the grid gives a square), scaled from its 40-unit box, in
    `colour`, which is white with the painter's alpha. A key that is not a glyph draws nothing. */
void drawGlyph (juce::Graphics& g, const juce::String& key, juce::Rectangle<float> box, juce::Colour colour);
} // namespace ui
