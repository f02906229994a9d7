/*
 * Works out the block panel's card grid and the places inside one card, as pure functions with no
 * state. gridFor turns the panel size and slot count into a Grid, slotBounds turns that Grid into
 * card rectangles, and the other functions divide up a single card or slot. The compact flag from
 * the Grid has to be passed on to the functions that take it, so that controls and title agree on
 * the card's insets.
 */
#include "ui/panel/CardLayout.h"

namespace ui::cardLayout
{
namespace
{
constexpr int margin = 16;
constexpr int gap = 10;
constexpr int top = 70;
constexpr int headerAndFooter = 58;

/** A card's inner box: below the title band the control's area. */
struct Inner
{
    int left, width, top, height, contentTop, contentHeight;
};

// The clamps keep every size at zero or more, however small the card is, so the callers can
// subtract without checking.
Inner innerOf (juce::Rectangle<int> card, bool compact)
{
    const int w = card.getWidth(), h = card.getHeight();
    Inner in {};
    in.left = card.getX() + 12;
    in.width = juce::jmax (w - 24, 0);
    in.height = compact ? juce::jmax (h - 16, 0) : juce::jmax (h - 24, 0);
    in.top = card.getY() + (compact ? 8 : 12);
    const int titleBand = juce::jmin (in.height, compact ? 16 : 20);
    in.contentTop = in.top + titleBand;
    in.contentHeight = in.height - titleBand;
    return in;
}
} // namespace

Grid gridFor (int panelWidth, int panelHeight, int slots)
{
    const int width = juce::jmax (panelWidth - 2 * margin, 0);
    const int cardsHeight = juce::jmax (panelHeight - headerAndFooter, 50);
    Grid grid;
    grid.columns = width < 150 ? 1 : juce::jmin ((width + gap) / 160, 6);
    grid.columns = juce::jmax (grid.columns, 1);
    // Tries more columns until the rows are high enough. With 10 slots in a 700 x 300 panel, 4
    // columns need 3 rows of 57 px, so a fifth is tried: 2 rows of 91 px, 125 px wide, and the
    // loop stops. It also stops at the first count whose cards fall below 113 px wide, and keeps
    // that count.
    for (;;)
    {
        grid.rows = juce::jmax ((slots + grid.columns - 1) / grid.columns, 1);
        grid.cardHeight = juce::jmin ((cardsHeight - 40 - gap * grid.rows) / grid.rows, 150);
        grid.cardWidth = (width - gap * (grid.columns - 1)) / grid.columns;
        if (grid.cardHeight > 75 || grid.cardWidth < 113 || grid.columns >= 9)
            break;
        ++grid.columns;
    }
    // The floor wins over the panel's height: in a very low panel the rows can reach past its
    // bottom.
    grid.cardHeight = juce::jmax (grid.cardHeight, 64);
    grid.compact = grid.cardHeight < 110;
    return grid;
}

juce::Rectangle<int> slotBounds (const Grid& grid, int k)
{
    const int column = k % grid.columns, row = k / grid.columns;
    return { margin + (grid.cardWidth + gap) * column, top + (grid.cardHeight + gap) * row, grid.cardWidth, grid.cardHeight };
}

KnobParts knobParts (juce::Rectangle<int> card, bool compact)
{
    const auto in = innerOf (card, compact);
    const int G = in.width, F = in.contentHeight;
    KnobParts parts;
    if (compact)
    {
        const int side = juce::jmin (juce::jmin (F, 58) + 6, G);
        parts.knob = { in.left + G - side, in.contentTop, side, F };
        const int labelHeight = juce::jmin (F, 22);
        parts.label = { in.left, in.top + in.height - labelHeight, juce::jmax (G - side - 4, 0), labelHeight };
        return parts;
    }
    // A 159 x 120 card has 76 px of content: 22 for the label, 4 of gap and 50 for the knob. The
    // knob's box is 6 px larger than that, 56, and so overhangs by 3 px above and below.
    const int labelHeight = juce::jmin (F, 22);
    const int aboveLabel = F - labelHeight;
    const int labelWidth = juce::jmin (G, 74);
    parts.label = { in.left + (G - labelWidth) / 2, in.contentTop + aboveLabel - (22 - labelHeight) / 2, labelWidth, 22 };
    const int knobArea = aboveLabel - juce::jmin (aboveLabel, 4);
    const int side = juce::jmin (knobArea + 6, G);
    parts.knob = { in.left + (G - side) / 2, in.contentTop + (knobArea - side) / 2, side, side };
    return parts;
}

juce::Rectangle<int> choiceBounds (juce::Rectangle<int> card, bool compact)
{
    const auto in = innerOf (card, compact);
    const int listHeight = juce::jmin (in.contentHeight, 28);
    return { in.left, in.top + in.height - listHeight, juce::jmax (card.getWidth() - 26, 0), listHeight };
}

juce::Rectangle<int> switchBounds (juce::Rectangle<int> card, bool compact)
{
    const auto in = innerOf (card, compact);
    return { in.left, in.contentTop, 90, in.contentHeight };
}

juce::Rectangle<int> startSelectorBounds (juce::Rectangle<int> slot)
{
    return { slot.getX() + 12, slot.getBottom() - 40, juce::jmax (slot.getWidth() - 24, 0), 28 };
}

// Same place as startSelectorBounds for slots at least 52 px high; in lower ones the selector
// shrinks instead of leaving the slot.
juce::Rectangle<int> endSelectorBounds (juce::Rectangle<int> slot)
{
    const int inner = juce::jmax (slot.getHeight() - 24, 0);
    const int height = juce::jmin (inner, 28);
    return { slot.getX() + 12, slot.getY() + 12 + inner - height, juce::jmax (slot.getWidth() - 24, 0), height };
}

juce::Rectangle<int> titleBounds (juce::Rectangle<int> card)
{
    const int w = card.getWidth(), h = card.getHeight();
    // The limit and the insets must match Grid::compact and innerOf, or the title would run into
    // the control.
    if (h >= 110)
        return { card.getX() + 12, card.getY() + 12, juce::jmax (w - 24, 0), juce::jmin (juce::jmax (h - 24, 0), 16) };
    return { card.getX() + 12, card.getY() + 8, juce::jmax (w - 24, 0), juce::jmin (juce::jmax (h - 16, 0), 16) };
}
} // namespace ui::cardLayout
