/*
 * Drives a JUCE list box that is its own model from callbacks held in `rows`, and draws the shared
 * dialog heading and row highlight. JUCE asks for the row count, then has each row painted,
 * highlight first and content over it. Selection changes travel back to the owner through
 * `onSelect`.
 */
#include "ui/widgets/PickList.h"

#include "ui/look/Colours.h"

#include <utility>

namespace ui
{
PickList::PickList (Rows listedRows) : juce::ListBox ({}, nullptr), rows (std::move (listedRows))
{
    setModel (this);
    setRowHeight (rowHeight);
    getViewport()->setSingleStepSizes (20, rowHeight);
    // Calls getNumRows(), so `rows` must already be filled and the model set.
    updateContent();
    setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
}

PickList::~PickList()
{
    // The model is this object, and `rows` is destroyed before the ListBox base, so the base must
    // not call back any more.
    setModel (nullptr);
}

int PickList::getNumRows()
{
    return rows.count ? rows.count() : 0;
}

void PickList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    const juce::Rectangle<float> area (3.0f, 1.5f, (float) juce::jmax (width - 6, 0), (float) juce::jmax (height - 3, 0));
    if (selected)
        paintChosenRow (g, area, 9.0f);
    // At width 300 the highlight spans 3 to 297 and the content 15 to 285.
    if (rows.paint)
        rows.paint (row, g, { 15.0f, 1.5f, juce::jmax (area.getWidth() - 24.0f, 0.0f), area.getHeight() }, selected);
}

void PickList::selectedRowsChanged (int lastRowSelected)
{
    // JUCE passes -1 when nothing is selected.
    if (lastRowSelected >= 0 && rows.onSelect)
        rows.onSelect (lastRowSelected);
}

void paintChosenRow (juce::Graphics& g, juce::Rectangle<float> row, float corner)
{
    g.setGradientFill ({ colours::orange.withAlpha ((juce::uint8) 0x38), row.getX(), 0.0f, colours::orange.withAlpha ((juce::uint8) 0x0c), row.getRight(), 0.0f, false });
    g.fillRoundedRectangle (row, corner);
    g.setColour (colours::orange.withAlpha ((juce::uint8) 0x59));
    // Half a pixel inwards keeps the 1 px outline inside `row`.
    g.drawRoundedRectangle (row.reduced (0.5f), corner, 1.0f);
}

void dialogTitle (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title, const juce::String& subtitle)
{
    // A 50 px area gives 28 to the title and leaves 22 for the subtitle; a 20 px one leaves none.
    const int titleHeight = juce::jmin (area.getHeight(), 28);
    g.setColour (colours::text);
    g.setFont ({ "TV Title", 21.0f, juce::Font::plain });
    g.drawText (title, area.removeFromTop (titleHeight), juce::Justification::centredLeft, true);
    g.setColour (colours::dim);
    g.setFont ({ 12.0f, juce::Font::bold });
    g.drawText (subtitle, area, juce::Justification::centredLeft, true);
}
} // namespace ui
