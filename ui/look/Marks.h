#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    Two marks the program's faces lack, "✕" (U+2715) and "⇄" (U+21C4), drawn as paths in their place: JUCE
    draws a text with one font and falls back to no other face. The look and feel also gives its faces the
    two marks as glyphs, so every text drawn in them shows the marks. Message thread.
*/
namespace ui
{
/** Whether `c` is one of the marks drawn as a path. */
bool isDrawnMark (juce::juce_wchar c);

/** Whether the text holds a mark drawn as a path. */
bool containsDrawnMark (const juce::String& text);

/** Draws one mark into `box` (its glyph cell), with strokes `thickness` pixels wide. */
void drawMark (juce::Graphics& g, juce::juce_wchar mark, juce::Rectangle<float> box, juce::Colour colour, float thickness);

/** Adds both marks to a face as glyphs of their own (stroked outlines); a face that cannot take glyphs is left
    as it is. Call before the face lays out either mark. */
void addDrawnMarks (juce::Typeface& face);

/** The width a mark takes in a line of text set in `font`. */
float markWidth (juce::juce_wchar mark, const juce::Font& font);

/** One line of text in `font` and `colour`, placed in `area` by `justification`, with its marks drawn as paths. */
void drawTextWithMarks (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                        juce::Rectangle<float> area, juce::Justification justification, juce::Colour colour);
} // namespace ui
