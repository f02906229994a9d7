#pragma once

#include "rig/services/SettingKeys.h"

#include <juce_data_structures/juce_data_structures.h>

namespace rig
{
/**
    The application's own settings file, built on first use. Every change is on disk when the call that
    made it returns. The first call takes over the settings of the earlier product names and settles the
    user data folder before any setting is read. Message thread.
*/
juce::PropertiesFile& appSettings();

/** The settings options for a product name, built the same way for the current and the earlier names. */
juce::PropertiesFile::Options settingsOptions (const juce::String& productName);

/** Where the settings file of a product name lives: <configFolder>/<name>/<name>.settings. */
juce::File settingsFileFor (const juce::File& configFolder, const juce::String& productName);

/**
    When the current settings file is missing, copies the first earlier product's settings file that exists,
    with every path into an earlier user data folder rewritten to the current one. The earlier files stay.
*/
void takeOverEarlierSettings (const juce::File& configFolder, const juce::File& musicFolder);

/** Rewrites paths into the earlier user data folders under `musicFolder` to the current "Tarvolen" folder;
    a folder name only matches whole ("Brevox/..." or the path's end, never "Brevox Backup"). */
juce::String rewriteEarlierUserFolders (const juce::String& settingsText, const juce::File& musicFolder);
} // namespace rig
