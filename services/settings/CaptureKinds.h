#pragma once

#include "rig/bounded/BoundedText.h"

#include <juce_data_structures/juce_data_structures.h>

namespace services
{
/**
    The capture kinds the player chose per capture file, kept in the settings under "namKinds" as one JSON
    object from a file's full path to its kind. Message thread.
*/
namespace captureKinds
{
/** More files than a player chooses kinds for: the most keys a JSON object the program reads may hold. */
constexpr int maxFiles = rig::bounded::maxObjectKeys;

/**
    The stored object (an empty one when nothing is stored). A stored value that cannot be read (no JSON
    object, nested too deep, more than `maxFiles` keys) is kept beside the settings file as
    "namKinds.json.damaged" (`keepDamagedText`, so the status line tells the player) and taken out of the
    settings once it is kept, so the next choice starts a new object without losing the old one.
*/
juce::var stored (juce::PropertiesFile& settings);

/** Stores the kind chosen for a file; kind 0 ("automatic") forgets the file. When `maxFiles` files are
    stored already, the one stored first goes, so the value stays one the program can read. */
void remember (juce::PropertiesFile& settings, const juce::String& path, int kind);
} // namespace captureKinds
} // namespace services
