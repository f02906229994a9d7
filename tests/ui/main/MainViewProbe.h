#pragma once

#include "ui/main/MainView.h"

namespace ui
{
/** Reaches the main view's children, which the tests drive and read as a player would through the screen. */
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
    /** The count of presets applied that the view has followed (the library's count once it caught up). */
    int presetChangesFollowed() const { return view.lastPresetCounter; }
};
} // namespace ui
