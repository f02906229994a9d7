#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace platform
{
/** One component of the system's Audio Unit registry, read without loading its code. */
struct AudioComponentRecord
{
    bool described = false; // its description could be read; the codes and flags below are only valid then
    std::uint32_t type = 0, subtype = 0, manufacturer = 0, flags = 0;
    std::optional<juce::String> name;           // absent when the registry gives no name
    std::optional<std::uint32_t> version;       // absent when the registry gives no version
};

/** Every registered component of one type (a four-character code), in the registry's order.
    Linux has no Audio Unit registry: there are never any. */
std::vector<AudioComponentRecord> findAudioComponents (std::uint32_t componentType);
} // namespace platform
