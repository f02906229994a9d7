#pragma once

#include "rig/model/Block.h"

namespace rig
{
/** Stores a live value as it comes, past the range the block's own setters hold it to: what a damaged preset
    may leave, for the tests that show a block and its views cope with it. */
struct BlockProbe
{
    Block& block;

    void storeRawValue (int index, float value) const { block.liveValues[(size_t) index].store (value); }
};
} // namespace rig
