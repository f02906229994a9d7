#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** The per-user configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
    It stands in for the user's "Application Support" library folder. */
juce::File configFolder();

/** The desktop's list of the user's folders: user-dirs.dirs in the configuration folder. */
juce::File userDirsFile();

/** The user's music folder: $XDG_MUSIC_DIR when it is an absolute path, else the XDG_MUSIC_DIR entry of
    `userDirs`, the text of `userDirsFile` as the caller read it (empty when it could not), else ~/Music. */
juce::File musicFolder (const juce::String& userDirs);
} // namespace platform
