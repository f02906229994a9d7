#pragma once

#include <juce_core/juce_core.h>

namespace rig
{
/**
    The user data folder "Tarvolen" in the user's music folder, with its "Capturas", "IRs" and "Presets"
    folders; built on first use, taking over an earlier product's folder when there is none yet.
*/
juce::File userRoot();

/** Why the first call of `userRoot` could not take over an earlier data folder; empty when nothing failed. */
juce::String userRootTakeOverError();

/**
    Builds the user data folder under `musicFolder`. When it does not exist yet, the first earlier product's
    folder is copied into it (the earlier folder stays, so a failed copy loses nothing). Returns the error
    text of a failed copy, empty otherwise; the folder and its sub-folders exist afterwards either way.
*/
juce::String prepareUserRoot (const juce::File& musicFolder);

/** The user data folder under a music folder. */
inline juce::File userRootIn (const juce::File& musicFolder) { return musicFolder.getChildFile ("Tarvolen"); }
} // namespace rig
