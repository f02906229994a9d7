#pragma once

#include "ui/stage/FsAddDialog.h"

namespace ui
{
/** Reads the add-function dialog's choice and areas, and reaches the controls a player clicks. */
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
};
} // namespace ui
