#pragma once

#include "rig/blocks/capture/NamAmpBlock.h"

namespace rig
{
/** Reads why a capture block's capture stopped playing when it was last prepared, and sees whether the block
    holds its capture aside, unbuilt, for a rebuild on a loading thread: what its prepare leaves when the host
    format changes. */
struct NamAmpBlockProbe
{
    NamAmpBlock& block;

    Report preparationError() const { return block.preparationError(); }

    bool waitsForRebuild() const
    {
        return block.holder.loading().hasStaleEngine();
    }
};
} // namespace rig
