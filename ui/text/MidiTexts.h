#pragma once

#include "rig/services/MidiMap.h"

namespace ui
{
/** What a MIDI binding does, in the current interface language ("Expression 1", "Scene B"). */
juce::String midiActionText (const rig::MidiBinding& binding);

/** What a MIDI binding listens to and on which channel, in the current interface language
    ("CC 20 (value)  channel: all", "Note C3  channel 2"). */
juce::String midiMessageText (const rig::MidiBinding& binding);
} // namespace ui
