#pragma once

#include "app/midi/MidiControl.h"
#include "tests/app/midi/MidiQueueProbe.h"

namespace tv
{
/** Reaches MIDI control's queue. */
struct MidiControlProbe
{
    const MidiControl& control;

    const MidiQueue& queue() const { return control.queue; }
};
} // namespace tv
