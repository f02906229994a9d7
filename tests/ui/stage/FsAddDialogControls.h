#pragma once

#include "ui/stage/FsAddDialog.h"
#include "tests/ui/support/ChildById.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace testing_support
{
/** The add-function dialog's controls, found by their component IDs as a player finds them on the screen. */
struct FsAddDialogControls
{
    ui::FsAddDialog& dialog;

    template <typename Control>
    Control& find (const juce::String& id) const
    {
        return childById<Control> (dialog, id, "the add-function dialog");
    }

    juce::ListBox& blocks() const { return find<juce::ListBox> ("blocks"); }
    juce::ListBox& params() const { return find<juce::ListBox> ("params"); }
    juce::Slider& offSlider() const { return find<juce::Slider> ("offSlider"); }
    juce::Slider& onSlider() const { return find<juce::Slider> ("onSlider"); }
    juce::TextButton& addButton() const { return find<juce::TextButton> ("add"); }
    juce::Viewport& offChoices() const { return find<juce::Viewport> ("offChoices"); }
    juce::Viewport& onChoices() const { return find<juce::Viewport> ("onChoices"); }

    /** The value buttons of a row, in order. */
    static std::vector<juce::TextButton*> buttonsOf (juce::Viewport& row)
    {
        std::vector<juce::TextButton*> buttons;
        for (auto* child : row.getViewedComponent()->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                buttons.push_back (button);
        return buttons;
    }
    std::vector<juce::TextButton*> offButtons() const { return buttonsOf (offChoices()); }
    std::vector<juce::TextButton*> onButtons() const { return buttonsOf (onChoices()); }

    /** The row of the chosen block, -1 for none. */
    int chosenBlockRow() const { return blocks().getSelectedRow(); }
    /** The row of the chosen parameter: 0 the on state, then the block's parameters in order; -1 for none. */
    int chosenParamRow() const { return params().getSelectedRow(); }
    /** "Adicionar ao FS", clicked. */
    void add() const { addButton().onClick(); }
};
} // namespace testing_support
