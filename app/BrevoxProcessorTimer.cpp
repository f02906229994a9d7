// The processor's 5 ms timer on the message thread: the MIDI queue and the meters.
#include "app/BrevoxProcessor.h"
#include "rig/services/DamagedFiles.h"
#include "rig/services/UserRoot.h"

void BrevoxProcessor::timerCallback()
{
    // Files set aside while the program started: shown once start-up, the saved state among it, is over.
    if (const auto note = rig::takeSetAsideNote(); note.isNotEmpty())
        status.show (note);
    // An earlier data folder copied in the background: its progress and its end, a tenth at a time.
    if (const auto note = rig::takeUserRootCopyNote(); note.isNotEmpty())
        status.show (note);
    midiControl.drainMidi();
    meters.tick();
}
