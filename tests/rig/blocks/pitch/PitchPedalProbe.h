#pragma once

#include "rig/blocks/pitch/PitchPedal.h"

namespace rig
{
/** Reads the pitch the pedal's shifted voice stands at. */
struct PitchPedalProbe
{
    const PitchPedal& block;

    /** In semitones, after the last sample. */
    float currentSemitones() const { return block.pitch.getCurrentValue(); }
};
} // namespace rig
