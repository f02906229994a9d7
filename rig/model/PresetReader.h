#pragma once

#include "rig/model/Rig.h"

namespace rig
{
/**
    Replaces the rig's content with a preset object and rebuilds it; the files the preset names load afterwards in
    the background. Returns the warnings joined by new lines (empty when there are none), or "Preset invalido."
    when the object is no preset, and then the rig is untouched. Message thread.
*/
juce::String readPreset (Rig& rig, const juce::var& preset);

/** The scene a preset object opens in: its "snapshot", held to the six scenes. */
int presetScene (const juce::var& preset);
} // namespace rig
