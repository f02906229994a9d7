#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace rig
{
/** How one block of an older preset format becomes a block of the current catalogue. */
struct LegacyMap
{
    /** The current type id; empty for an effect that no longer exists. */
    juce::String targetType;
    /** Old parameter id to new parameter id. */
    std::vector<std::pair<const char*, const char*>> paramMap;
    /** Parameters set to a fixed value in every scene. */
    std::vector<std::pair<const char*, float>> fixed;
    /** For a removed effect, the name its warning shows. */
    juce::String removedName;
};

/** Fills `map` for an old type id and subtype and answers whether the id is an old one. */
bool legacyFor (const juce::String& oldType, int subtype, LegacyMap& map);
} // namespace rig
