#pragma once

#include "rig/model/Rig.h"

namespace rig
{
/**
    Replaces the rig's content with a preset object and rebuilds it; the files the preset names load afterwards in
    the background. Returns the warnings, one a line (empty when there are none), or "Preset invalido." when the
    object is no preset, and then the rig is untouched. `preloaded`, when given, is a rig the same preset
    was read into earlier: its blocks are taken over cell by cell with the files they loaded or still load, so no
    file is read twice. Message thread.
*/
Report readPreset (Rig& rig, const juce::var& preset, Rig* preloaded = nullptr);

/** The scene a preset object opens in: its "snapshot", held to the six scenes. */
int presetScene (const juce::var& preset);
} // namespace rig
