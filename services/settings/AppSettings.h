#pragma once

#include "services/settings/SettingKeys.h"

#include <juce_data_structures/juce_data_structures.h>

namespace services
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

/** More keys than the program could ever write: a file holding them is not one of its own. */
constexpr int maxSettingsKeys = 1000;

/**
    Sets a settings file aside (`setAsideDamaged`) when JUCE's reading of it could crash, hang, take minutes
    or lose it: anything but a regular file of the bounded size, text that is not a properties document or
    nests too deep, more than `maxSettingsKeys` keys, or a value whose XML would nest too deep when JUCE
    reparses it on saving. A missing file stays missing. Returns the file set aside, empty when none. Call it
    before a `juce::PropertiesFile` reads the file.
*/
juce::File setAsideUnreadableSettings (const juce::File& settingsFile);

/** Rewrites paths into the earlier user data folders under `musicFolder` to the current "Tarvolen" folder;
    a folder name only matches whole ("Brevox/..." or the path's end, never "Brevox Backup"). */
juce::String rewriteEarlierUserFolders (const juce::String& settingsText, const juce::File& musicFolder);
} // namespace services
