#pragma once

#include "rig/model/Block.h"
#include "rig/model/BlockRegistry.h"

#include <functional>
#include <memory>

namespace rig
{
/**
    The factory a catalogue entry stores: it looks its own entry up by `id` and constructs a `T` from it, so the
    block starts from that entry's defaults. An id the catalogue does not hold gives an empty pointer.
*/
template <typename T>
std::function<std::unique_ptr<Block>()> factoryFor (juce::String id)
{
    return [id]() -> std::unique_ptr<Block> {
        if (const auto* entry = BlockRegistry::find (id))
            return std::make_unique<T> (*entry);
        return {};
    };
}
} // namespace rig
