#pragma once

#include "rig/blocks/capture/NamAmpBlock.h"

#include <mutex>

namespace rig
{
/** Sees whether a capture block holds its capture aside, unbuilt, for a rebuild on a loading thread: what its
    prepare leaves when the host format changes. */
struct NamAmpBlockProbe
{
    NamAmpBlock& block;

    bool waitsForRebuild() const
    {
        const std::lock_guard<std::mutex> lock (block.holder.loaderLock);
        return block.holder.hasStaleEngine();
    }
};
} // namespace rig
