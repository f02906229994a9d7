#pragma once

#include "app/presets/PresetLibrary.h"

namespace tv
{
/** Applies a preset object straight, as a preset file applies it, and reads whether a preset waits for its files. */
struct PresetLibraryProbe
{
    PresetLibrary& library;

    /** The rig takes `preset` as `applyThen` applies it, the current preset file kept. */
    void applyRigJson (const juce::var& preset) { library.applyThen (preset, library.currentPresetFile, {}); }
    /** A preset asked for waits for its block files: for the search for the moved ones, or for their loads. */
    bool isPresetWaiting() const { return library.pending.has_value(); }
};
} // namespace tv
