#pragma once

#include "rig/model/Block.h"

namespace rig
{
/** Stores a live value as it comes, past the range the block's own setters hold it to: what a damaged preset
    may leave, for the tests that show a block and its views cope with it. Reads where the block's crossfade stands. */
struct BlockProbe
{
    Block& block;

    void storeRawValue (int index, float value) const { block.liveValues[(size_t) index].store (value); }
    /** Where the crossfade between the processed and the dry signal stands: 1 processed, 0 bypassed. */
    float fadeLevel() const { return block.bypassFade; }
};
} // namespace rig
