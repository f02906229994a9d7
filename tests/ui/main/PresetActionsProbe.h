#pragma once

#include "ui/main/PresetActions.h"

namespace ui
{
/** Builds the preset menu and takes its items' steps and the open chooser's answer as they would, and reaches
    the chooser: the menu is a pop-up window and the chooser the system's, which answer later and which a test
    without a display cannot open. */
struct PresetActionsProbe
{
    PresetActions& actions;

    /** The preset menu over the list it will show. */
    juce::PopupMenu presetMenu (const juce::Array<juce::File>& shown) const { return actions.buildPresetMenu (shown); }
    /** Does what the preset menu's item `result` does over the list it showed (0: dismissed). */
    void choosePresetItem (int result, const juce::Array<juce::File>& shown) { actions.presetMenuResult (result, shown); }
    /** The question's text before a preset file of that legal name is replaced. */
    static juce::String overwriteQuestion (const juce::String& legalName) { return PresetActions::overwriteQuestion (legalName); }
    /** Answers the open chooser with `file`. */
    void presetChosen (const juce::File& file) { actions.presetChosen (file); }
    /** The open chooser once launched; null before. */
    juce::FileChooser* chooser() const { return actions.chooser.get(); }
};
} // namespace ui
