#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui
{
/**
    The scrolling single-column list of the footswitch dialogs: its owner supplies the row count, the painting
    of a row's content and what a newly selected row does; the list draws the amber highlight of the selected
    row and leaves unselected rows bare. Message thread.
*/
class PickList : public juce::ListBox,
                 private juce::ListBoxModel
{
public:
    static constexpr int rowHeight = 38;

    /** What the owner supplies of the rows. */
    struct Rows
    {
        std::function<int()> count;
        /** Paints one row's content into `area`, 12 px inside the highlight. */
        std::function<void (int row, juce::Graphics&, juce::Rectangle<float> area, bool selected)> paint;
        /** Told about a newly selected row; a deselection is not passed on. */
        std::function<void (int row)> onSelect;
    };

    /** A list of `rows`; it counts them as it is built, so whatever the count reads must exist by then. */
    explicit PickList (Rows rows);
    ~PickList() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;

private:
    const Rows rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PickList)
};

/** The two-line heading of a dialog: the title in "TV Title" 21 in the top 28 px of `area` (all of it when the
    area is lower), the grey subtitle below. */
void dialogTitle (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title, const juce::String& subtitle);

/** The rounded amber highlight of a chosen row, fading to the right, shared by the pick lists and the
    plug-in picker. */
void paintChosenRow (juce::Graphics& g, juce::Rectangle<float> row, float corner);
} // namespace ui
