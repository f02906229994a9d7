/*
 * Scans the catalogue in order and returns a pointer into its lasting vector.
 */
#include "rig/model/BlockRegistry.h"

namespace rig
{
const BlockType* BlockRegistry::find (const juce::String& typeId)
{
    for (const auto& entry : all())
        if (entry.id == typeId)
            return &entry;
    return nullptr;
}
} // namespace rig
