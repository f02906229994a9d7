#pragma once

#include "ui/stage/PluginPicker.h"

#include <utility>

namespace ui
{
/** Reads the plug-in picker's rows, slot line and areas, reaches the controls a player clicks and types into, and
    refreshes and places as the scan's tick and the place key do. */
struct PluginPickerProbe
{
    PluginPicker& picker;

    int slot() const { return picker.slot; }
    const juce::Array<juce::PluginDescription>& shown() const { return picker.shown; }
    juce::ListBox& pluginList() { return picker.pluginList; }
    juce::TextEditor& searchEditor() { return picker.searchEditor; }
    juce::OwnedArray<juce::TextButton>& makerChips() { return picker.makerChips; }
    juce::TextButton& closeButton() { return picker.closeButton; }
    juce::TextButton& rescanButton() { return picker.rescanButton; }
    juce::TextButton& placeButton() { return picker.placeButton; }
    juce::Rectangle<int> panelArea() const { return picker.panelArea; }
    juce::Rectangle<int> chipsArea() const { return picker.chipsArea; }
    juce::Rectangle<int> listArea() const { return picker.listArea; }
    /** The line under the title: the slot and the plug-in it follows. */
    juce::String slotLine() const { return picker.slotLine(); }
    /** Re-reads the host's plug-ins and the maker chips, keeping the chosen row. */
    void refresh() { picker.refresh(); }
    /** Loads the chosen plug-in into the slot and closes. */
    void place() { picker.place(); }
    /** Has a failure handed to `show` instead of an alert window. */
    void showAlertsWith (std::function<void (const juce::String& title, const juce::String& message)> show)
    {
        picker.showAlert = std::move (show);
    }
};
} // namespace ui
