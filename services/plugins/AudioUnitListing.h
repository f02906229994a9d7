#pragma once

#include "platform/AudioComponents.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace services
{
/** One Audio Unit effect found in the system's registry. */
struct AuEntry
{
    juce::String identifier, name, maker, version;
};

/** Where the registry's components come from: the system's own, or a stand-in. */
using AudioComponentSource = std::function<std::vector<platform::AudioComponentRecord> (std::uint32_t componentType)>;

/** The four bytes of a code as characters, most significant first. */
juce::String fourCharCode (std::uint32_t code);

/** "AudioUnit:Effects/" with the type, subtype and manufacturer codes, as JUCE's Audio Unit format reads it. */
juce::String audioUnitIdentifier (std::uint32_t type, std::uint32_t subtype, std::uint32_t manufacturer);

/** "major.minor.bugfix" of a registry version number. */
juce::String audioUnitVersionText (std::uint32_t version);

/** The entry a registry component gives; none for a component without a description or a version 3 unit. */
std::optional<AuEntry> audioUnitEntry (const platform::AudioComponentRecord& component);

/** The plug-in description of an entry, as the known-plug-in list keeps it. */
juce::PluginDescription audioUnitDescription (const AuEntry& entry);

/** Every effect and music effect of the registry, effects first. */
std::vector<AuEntry> listAudioUnits (const AudioComponentSource& source);
} // namespace services
