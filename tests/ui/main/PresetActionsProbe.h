#pragma once

#include "ui/main/PresetActions.h"

namespace ui
{
/** Reaches the preset actions' name dialog and open chooser, which the tests answer or look for. */
struct PresetActionsProbe
{
    PresetActions& actions;

    /** The name dialog while it is up; null otherwise. */
    juce::AlertWindow* saveDialog() const { return actions.saveDialog.get(); }
    /** The open chooser once launched; null before. */
    juce::FileChooser* chooser() const { return actions.chooser.get(); }
};
} // namespace ui
