#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace rig
{
/**
    The application's own settings file, built on first use. Every change is on disk when the call that
    made it returns. The first call takes over the settings of the earlier product names and settles the
    user data folder before any setting is read. Message thread.
*/
juce::PropertiesFile& appSettings();

/** Every key the application keeps in its settings file; JUCE stores each value as text. */
namespace settingKeys
{
inline constexpr const char* audioConfirmed = "audio.confirmed";    // text, signature of the confirmed interface
inline constexpr const char* audioOut = "audio.out";                // text, output device name
inline constexpr const char* audioIn = "audio.in";                  // text, input device name
inline constexpr const char* audioRate = "audio.rate";              // number, Hz (48000)
inline constexpr const char* audioBuffer = "audio.buffer";          // integer, samples (128)
inline constexpr const char* audioInputChannel = "audio.inCh";      // integer (0)
inline constexpr const char* audioOutputPair = "audio.outPair";     // integer (0)
inline constexpr const char* signalLoss = "signalLoss";             // "ring" (default) or "cut"
inline constexpr const char* monoOutput = "monoOutput";             // boolean (false)
inline constexpr const char* setupAnswerPrefix = "pa.";             // followed by "line" or "directMonitor"; boolean (false)
inline constexpr const char* midiMap = "midiMap";                   // JSON array on one line (empty)
inline constexpr const char* midiPcSelectsPreset = "midiPcSelectsPreset"; // boolean (true)
inline constexpr const char* footMode = "footMode";                 // integer 0..2 (0)
inline constexpr const char* tunerReference = "tunerReference";     // number, Hz (440)
inline constexpr const char* tunerMute = "tunerMute";               // boolean (true)
inline constexpr const char* namKinds = "namKinds";                 // JSON object on one line (empty)
inline constexpr const char* namFolder = "namFolder";               // path (empty: "Capturas" of the user folder)
inline constexpr const char* irFolder = "irFolder";                 // path (empty: "IRs" of the user folder)
inline constexpr const char* language = "language";                 // "pt", "en" or "es" (absent: the system's)
} // namespace settingKeys

/** The names the application was published under before, oldest first; their files are taken over. */
inline const juce::StringArray& earlierProductNames()
{
    static const juce::StringArray names { "Velloran Studio", "Brevox" };
    return names;
}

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
