#pragma once

#include "rig/blocks/capture/NamAmpBlock.h"

#include <mutex>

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
        const std::lock_guard<std::mutex> lock (block.holder.loaderLock);
        return block.holder.hasStaleEngine();
    }
};
} // namespace rig
