#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    Where the block panel's cards go: a grid of equal cards under the header, and the places of a card's
    control and value label inside it. Pure geometry, in panel coordinates.
*/
namespace ui::cardLayout
{
/** The card grid for `slots` cards in a panel of that size. */
struct Grid
{
    int columns = 1;
    int rows = 1;
    int cardWidth = 0;
    int cardHeight = 0;
    /** Cards lower than 110 px put the knob beside its value instead of above it. */
    bool compact = false;
};

Grid gridFor (int panelWidth, int panelHeight, int slots);

/** The rectangle of slot k, counted row by row. */
juce::Rectangle<int> slotBounds (const Grid& grid, int k);

/** The parts of one card. */
struct KnobParts
{
    juce::Rectangle<int> knob, label;
};
KnobParts knobParts (juce::Rectangle<int> card, bool compact);
juce::Rectangle<int> choiceBounds (juce::Rectangle<int> card, bool compact);
juce::Rectangle<int> switchBounds (juce::Rectangle<int> card, bool compact);
/** The region selectors in their two slots. */
juce::Rectangle<int> startSelectorBounds (juce::Rectangle<int> slot);
juce::Rectangle<int> endSelectorBounds (juce::Rectangle<int> slot);
/** Where a card's title goes. */
juce::Rectangle<int> titleBounds (juce::Rectangle<int> card);
} // namespace ui::cardLayout
