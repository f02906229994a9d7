#pragma once

#include "app/midi/ReceivedMidi.h"
#include "services/settings/MidiMap.h"

namespace ui
{
/** What a MIDI binding does, in the current interface language ("Expression 1", "Scene B"); empty for an unknown
    action. */
juce::String midiActionText (const services::MidiBinding& binding);

/** What a MIDI binding listens to and on which channel, in the current interface language
    ("CC 20 (value)  channel: all", "Note C3  channel 2"). */
juce::String midiMessageText (const services::MidiBinding& binding);

/** A message as received, in the current interface language ("CC 64 = 127  (channel 1)", "Note C3  (channel 2)"). */
juce::String receivedMidiText (const tv::ReceivedMidi& received);

/** The news that MIDI learn made `binding`, in the current interface language
    ("MIDI learned: Footswitch 1 = CC 20  channel: all"). */
juce::String learnedMidiText (const services::MidiBinding& binding);
} // namespace ui
