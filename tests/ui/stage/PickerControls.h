#pragma once

#include "tests/ui/support/ChildById.h"
#include "ui/stage/PluginPicker.h"

#include <vector>

namespace testing_support
{
/** The plug-in picker's controls, found by their component IDs as a player finds them by what they are, and the
    rows its list shows. */
struct PickerControls
{
    ui::PluginPicker& picker;

    template <typename Control>
    Control& child (const juce::String& id) const { return childById<Control> (picker, id, "the plug-in picker"); }

    juce::ListBox& pluginList() const { return child<juce::ListBox> ("plugins"); }
    juce::TextEditor& searchEditor() const { return child<juce::TextEditor> ("search"); }
    juce::TextButton& closeButton() const { return child<juce::TextButton> ("close"); }
    juce::TextButton& rescanButton() const { return child<juce::TextButton> ("rescan"); }
    juce::TextButton& placeButton() const { return child<juce::TextButton> ("place"); }

    /** The maker chips in their order, "Todos" first. */
    std::vector<juce::TextButton*> makerChips() const
    {
        std::vector<juce::TextButton*> chips;
        while (auto* chip = dynamic_cast<juce::TextButton*> (picker.findChildWithID ("chip." + juce::String ((int) chips.size()))))
            chips.push_back (chip);
        return chips;
    }

    /** The plug-ins the list shows, by the names its rows give a screen reader. */
    juce::StringArray shownNames() const
    {
        juce::StringArray names;
        for (int row = 0; row < picker.getNumRows(); ++row)
            names.add (picker.getNameForRow (row));
        return names;
    }

    /** The name on the chosen row; empty when none is chosen. */
    juce::String chosenName() const
    {
        const int row = pluginList().getSelectedRow();
        return row >= 0 ? picker.getNameForRow (row) : juce::String();
    }
};
} // namespace testing_support
