#pragma once

#include "rig/blocks/drive/Moonshine.h"

namespace rig
{
/** Reaches the pedal's clipping voice. */
struct MoonshineProbe
{
    const Moonshine& block;

    const MoonVoice& moon() const { return block.voice; }
};
} // namespace rig
