#pragma once

#include "ui/main/MainView.h"

namespace ui
{
/** Reaches the main view's preset actions and its options menu as a list of items (a popup menu's items are
    picked headless); answers the block file chooser; runs its tick; reads whether it counts itself covered and the presets it has followed on its ticks. */
struct MainViewProbe
{
    MainView& view;

    PresetActions& presetActions() { return view.presetActions; }
    /** The options menu as it would open now. */
    juce::PopupMenu optionsMenu() const { return view.buildOptionsMenu(); }
    /** Does what the options menu's item `result` does (0: dismissed). */
    void chooseOption (int result) { view.optionsMenuResult (result); }
    /** Answers the block file chooser ("Trocar IR", "Trocar captura"), a window of the desktop's that no test can
        click, for the block with that uid. */
    void chooseBlockFile (int uid, const juce::File& file) { view.blockFileChosen (uid, file); }
    /** One tick of the view, as its timer runs it (the benchmarks time it). */
    void refresh() { view.refresh(); }
    /** Whether an opaque overlay covers the view now. */
    bool isCovered() const { return view.isCovered(); }
    /** The count of presets applied that the view has followed (the library's count once it caught up). */
    int presetChangesFollowed() const { return view.lastPresetCounter; }
};
} // namespace ui
