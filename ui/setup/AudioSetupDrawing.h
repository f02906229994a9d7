#pragma once

#include "ui/look/Colours.h"

#include <juce_graphics/juce_graphics.h>

/** The colours, fonts and shapes the setup screen and its widgets draw with: plain shapes, no skin. */
namespace ui::audioSetup::drawing
{
using colours::background;
using colours::dim;
using colours::line;  // card outlines and number circles
using colours::panel; // cards
using colours::text;
using colours::well;  // verdict and checklist rows
inline const juce::Colour& attention = colours::yellow; // also the cut and the checklist's ticks

/** The look and feel's own sans-serif face at that height. */
inline juce::Font font (float height, bool bold)
{
    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
}

/** One line of text in `area`, cut with an ellipsis when too wide. */
void drawLine (juce::Graphics& g, const juce::String& s, juce::Rectangle<int> area, float height, bool bold,
               juce::Colour colour, juce::Justification justification);
/** A long explanation in at most two lines, never squeezed. */
void drawTwoLines (juce::Graphics& g, const juce::String& s, juce::Rectangle<int> area, juce::Justification justification);
/** A card's face and outline. */
void fillCard (juce::Graphics& g, juce::Rectangle<int> card);
/** A card's number in its circle. */
void numberCircle (juce::Graphics& g, juce::Rectangle<int> circle, int number);
/** The level word's line, right-aligned in the hint area's right part; the hint itself on the left. */
void valueAndHint (juce::Graphics& g, juce::Rectangle<int> area, int valueWidth, const juce::String& value,
                   juce::Colour colour, const juce::String& hint);
/** A card with its header row: the number, the title and, on the right, the subtitle when there is one. */
void cardWithHeader (juce::Graphics& g, juce::Rectangle<int> card, int number, const juce::String& title,
                     const juce::String& subtitle);
/** A small bold caption above a control. */
void label (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text);
} // namespace ui::audioSetup::drawing
