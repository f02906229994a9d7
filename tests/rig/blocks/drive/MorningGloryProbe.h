#pragma once

#include "rig/blocks/drive/MorningGlory.h"

namespace rig
{
/** Reaches the pedal's overdrive voice. */
struct MorningGloryProbe
{
    const MorningGlory& block;

    const GloryVoice& glory() const { return block.voice; }
};
} // namespace rig
