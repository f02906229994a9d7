#pragma once

#include "rig/blocks/delay/ReverseDelay.h"

namespace rig
{
/** Reads where the reverse delay's first head stands in its segment. */
struct ReverseDelayProbe
{
    const ReverseDelay& block;

    /** In samples. */
    double segmentPosition() const { return block.position; }
};
} // namespace rig
