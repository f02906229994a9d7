#pragma once

#include "ui/main/MainView.h"

namespace ui
{
/** Reaches the main view's children, which the tests drive and read as a player would through the screen, and the
    steps its menus and callbacks take. */
struct MainViewProbe
{
    MainView& view;

    HeaderBar& header() { return view.header; }
    PresetActions& presetActions() { return view.presetActions; }
    GridView& grid() { return view.grid; }
    Browser& browser() { return view.browser; }
    BlockPanel& blockPanel() { return view.blockPanel; }
    LevelStrip& inputStrip() { return view.inputStrip; }
    LevelStrip& outputStrip() { return view.outputStrip; }
    GigViewOverlay& stageView() { return view.gigView; }
    TunerOverlay& tunerOverlay() { return view.tunerOverlay; }
    MidiOverlay& midiOverlay() { return view.midiOverlay; }
    /** What the status key opens. */
    void openAudioSetup() { view.openAudioSetup(); }
    /** Opens the options menu under its key. */
    void showOptionsMenu() { view.showOptionsMenu(); }
    /** The options menu as it would open now. */
    juce::PopupMenu optionsMenu() const { return view.buildOptionsMenu(); }
    /** Does what the options menu's item `result` does (0: dismissed). */
    void chooseOption (int result) { view.optionsMenuResult (result); }
    /** Selects the cell as a click on the grid does. */
    void selectCell (rig::Cell cell) { view.onCellSelected (cell); }
    /** Puts the block picked in the library into the grid, as a double click on its row does. */
    void pick (const Browser::Item& item) { view.pick (item); }
    /** One tick of the view, as its timer runs it. */
    void refresh() { view.refresh(); }
    /** Whether an opaque overlay covers the view now. */
    bool isCovered() const { return view.isCovered(); }
    /** The count of presets applied that the view has followed (the library's count once it caught up). */
    int presetChangesFollowed() const { return view.lastPresetCounter; }
};
} // namespace ui
