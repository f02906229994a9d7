#pragma once

#include "ui/overlays/TunerOverlay.h"

namespace ui
{
/** Shows a reading and a strobe phase on the tuner overlay, and steps the strobe by a reading: the readings the
    tests paint sit on the colours' edges and beyond the scale, which no sound through the tuner's analysis gives
    exactly. */
struct TunerOverlayProbe
{
    TunerOverlay& overlay;

    /** The strobe's phase after one tick showing `r`. */
    static float nextStrobePhase (float phase, const rig::Tuner::Reading& r) { return TunerOverlay::nextStrobePhase (phase, r); }

    /** Shows `r` with the strobe at `phase`, until the next tick reads the tuner again. */
    void show (const rig::Tuner::Reading& r, float phase)
    {
        overlay.reading = r;
        overlay.strobePhase = phase;
    }
};
} // namespace ui
