#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** The per-user configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
    It stands in for the user's "Application Support" library folder. */
juce::File configFolder();

/** The user's music folder: $XDG_MUSIC_DIR when it is an absolute path, else the XDG_MUSIC_DIR entry of
    user-dirs.dirs in the configuration folder (when it is a regular file of a few kilobytes), else ~/Music. */
juce::File musicFolder();
} // namespace platform
