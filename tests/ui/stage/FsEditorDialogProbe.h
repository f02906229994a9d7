#pragma once

#include "ui/stage/FsEditorDialog.h"

namespace ui
{
/** Reads the footswitch dialog's rows, values and areas, reaches the controls a player clicks, edits a value as its
    button does and commits the rows. */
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
    /** A row's value for the pedal off or on, as its button shows it. */
    juce::String valueText (const FsEditorDialog::Row& row, bool on) const { return dialog.valueText (row, on); }
    /** Edits one value of row `row`, as a click on its button does. */
    void editValue (int row, bool on, juce::Component& anchor) { dialog.editValue (row, on, anchor); }
    /** Writes the rows back to the footswitch. */
    void commit() { dialog.commit(); }
};
} // namespace ui
