#pragma once

#include "rig/blocks/pitch/engine/BandShifter.h"

#include <cmath>

namespace rig
{
/** Reads how many bands the shifter built, where they sit and where their oscillators stand. */
struct BandShifterProbe
{
    const BandShifter& shifter;

    int bandCount() const { return shifter.bandCount; }
    /** Centre frequency of band `index` in hertz, from its pole. */
    double centreHz (int index) const
    {
        return std::atan2 (shifter.poleImaginary[(size_t) index], shifter.poleReal[(size_t) index]) * shifter.sampleRate / (2.0 * M_PI);
    }
    float subPhase (int index) const { return shifter.subPhase[(size_t) index]; }
    float upPhase (int index) const { return shifter.upPhase[(size_t) index]; }
};
} // namespace rig
