#pragma once

#include "ui/stage/FsEditorDialog.h"

namespace ui
{
/** Reads the footswitch dialog's rows and areas, and reaches the controls a player clicks. */
struct FsEditorDialogProbe
{
    FsEditorDialog& dialog;

    int footswitch() const { return dialog.fs; }
    const std::vector<FsEditorDialog::Row>& rows() const { return dialog.rows; }
    juce::TextEditor& nameEditor() { return dialog.nameEditor; }
    juce::TextButton& holdButton() { return dialog.holdButton; }
    juce::TextButton& addButton() { return dialog.addButton; }
    juce::TextButton& clearButton() { return dialog.clearButton; }
    juce::OwnedArray<juce::TextButton>& offButtons() { return dialog.offButtons; }
    juce::OwnedArray<juce::TextButton>& onButtons() { return dialog.onButtons; }
    juce::OwnedArray<juce::TextButton>& removeButtons() { return dialog.removeButtons; }
    const std::array<juce::Rectangle<int>, 6>& swatchAreas() const { return dialog.swatchAreas; }
    juce::Rectangle<int> panelArea() const { return dialog.panelArea; }
    const std::vector<juce::Rectangle<int>>& rowAreas() const { return dialog.rowAreas; }
    juce::Viewport& rowsView() { return dialog.rowsView; }
};
} // namespace ui
