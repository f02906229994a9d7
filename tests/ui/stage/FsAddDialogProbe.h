#pragma once

#include "ui/stage/FsAddDialog.h"

namespace ui
{
/** Reads the add-function dialog's choice, summary and areas, reaches the controls a player clicks, and adds the
    function as the add key does. */
struct FsAddDialogProbe
{
    FsAddDialog& dialog;

    int footswitch() const { return dialog.fs; }
    const std::vector<int>& blockUids() const { return dialog.blockUids; }
    int blockIndex() const { return dialog.blockIndex; }
    int paramIndex() const { return dialog.paramIndex; }
    float offValue() const { return dialog.offValue; }
    float onValue() const { return dialog.onValue; }
    PickList& paramList() { return dialog.paramList; }
    juce::OwnedArray<juce::TextButton>& offChoiceButtons() { return dialog.offChoiceButtons; }
    juce::OwnedArray<juce::TextButton>& onChoiceButtons() { return dialog.onChoiceButtons; }
    juce::Slider& offSlider() { return dialog.offSlider; }
    juce::Slider& onSlider() { return dialog.onSlider; }
    juce::TextButton& addButton() { return dialog.addButton; }
    juce::Viewport& offChoices() { return dialog.offChoices; }
    juce::Viewport& onChoices() { return dialog.onChoices; }
    juce::Rectangle<int> offArea() const { return dialog.offArea; }
    juce::Rectangle<int> onArea() const { return dialog.onArea; }
    juce::Rectangle<int> blockColumn() const { return dialog.blockColumn; }
    /** "Block › parameter: off → on" for the current choice; empty without a block. */
    juce::String summary() const { return dialog.summary(); }
    /** The chosen block while it is still the block chosen; else nullptr. */
    rig::Block* chosenBlock() const { return dialog.chosenBlock(); }
    /** Writes the function to the footswitch, hides the dialog and tells the owner, as "Adicionar ao FS" does. */
    void add() { dialog.add(); }
};
} // namespace ui
