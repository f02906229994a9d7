#pragma once

#include "rig/blocks/drive/Wanderer.h"

namespace rig
{
/** Reaches the pedal's first channel and reads the design of the second channel's mid peak. */
struct WandererProbe
{
    const Wanderer& block;

    const GloryVoice& channel1() const { return block.voice; }
    const BiquadCoefficients& midPeak() const { return block.second[0].midPeak.c; }
};
} // namespace rig
