#pragma once

#include "rig/model/BlockType.h"

#include <vector>

namespace rig
{
/**
    The catalogue's lookup. The rig only declares it: the catalogue library defines `all`, so the model
    and its tests can be linked against a catalogue of their own.
*/
struct BlockRegistry
{
    /** Every entry in the catalogue's fixed order; built once on first use, never changed or freed. */
    static const std::vector<BlockType>& all();

    /** The first entry whose id equals `typeId` exactly, or nullptr. */
    static const BlockType* find (const juce::String& typeId);
};
} // namespace rig
