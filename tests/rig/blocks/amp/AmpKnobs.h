#pragma once

#include "rig/blocks/amp/engine/TubeAmp.h"

namespace amptest
{
/** The amplifier's settings as its knobs name them, in the order of the panel. */
inline rig::TubeAmp::Settings knobs (float volume, float treble, float middle, float bass, float master, float cut, bool bright)
{
    rig::TubeAmp::Settings s;
    s.volume = volume;
    s.treble = treble;
    s.middle = middle;
    s.bass = bass;
    s.master = master;
    s.cut = cut;
    s.bright = bright;
    return s;
}
} // namespace amptest
