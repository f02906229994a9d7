#pragma once

#include "rig/model/Block.h"

#include <memory>

namespace rig
{
/** The factory a catalogue entry stores: a `T` built from the entry it is handed, so it starts from its defaults. */
template <typename T>
std::unique_ptr<Block> construct (const BlockType& type)
{
    return std::make_unique<T> (type);
}
} // namespace rig
