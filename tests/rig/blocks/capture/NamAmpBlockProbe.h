#pragma once

#include "rig/blocks/capture/NamAmpBlock.h"

namespace rig
{
/** Reads why a capture block's capture stopped playing when it was last prepared. */
struct NamAmpBlockProbe
{
    const NamAmpBlock& block;

    Report preparationError() const { return block.preparationError(); }
};
} // namespace rig
