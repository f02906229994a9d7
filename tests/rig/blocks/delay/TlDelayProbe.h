#pragma once

#include "rig/blocks/delay/TlDelay.h"

namespace rig
{
/** Reaches the delay's voices. */
struct TlDelayProbe
{
    const TlDelay& block;

    /** The voice of `channel` (0 or 1). */
    const DelayVoice& voice (int channel) const { return block.voices[(size_t) channel]; }
};
} // namespace rig
