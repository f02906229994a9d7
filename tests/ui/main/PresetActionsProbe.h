#pragma once

#include "ui/main/PresetActions.h"

namespace ui
{
/** Takes the steps of the preset menu, the name dialog and the open chooser as their answers would, and reaches
    the dialog and the chooser, which the tests answer or look for. */
struct PresetActionsProbe
{
    PresetActions& actions;

    /** The preset menu over the list it will show. */
    juce::PopupMenu presetMenu (const juce::Array<juce::File>& shown) const { return actions.buildPresetMenu (shown); }
    /** Does what the preset menu's item `result` does over the list it showed (0: dismissed). */
    void choosePresetItem (int result, const juce::Array<juce::File>& shown) { actions.presetMenuResult (result, shown); }
    void newPreset() { actions.newPreset(); }
    /** Opens the name dialog. */
    void savePresetAs() { actions.savePresetAs(); }
    /** Answers the name dialog: 1 saves under the typed name, 0 cancels. */
    void answerSaveDialog (int result) { actions.saveDialogFinished (result); }
    /** The question's text before a preset file of that legal name is replaced. */
    static juce::String overwriteQuestion (const juce::String& legalName) { return PresetActions::overwriteQuestion (legalName); }
    /** Launches the open chooser. */
    void openPreset() { actions.openPreset(); }
    /** Answers the open chooser with `file`. */
    void presetChosen (const juce::File& file) { actions.presetChosen (file); }
    /** The name dialog while it is up; null otherwise. */
    juce::AlertWindow* saveDialog() const { return actions.saveDialog.get(); }
    /** The open chooser once launched; null before. */
    juce::FileChooser* chooser() const { return actions.chooser.get(); }
};
} // namespace ui
