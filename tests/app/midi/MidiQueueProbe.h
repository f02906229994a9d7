#pragma once

#include "app/midi/MidiQueue.h"

namespace tv
{
/** Reads how many messages wait in the queue. */
struct MidiQueueProbe
{
    const MidiQueue& queue;

    /** Either thread. */
    int queuedMidiCount() const { return queue.midiFifo.getNumReady(); }
};
} // namespace tv
