#pragma once

#include "services/settings/MidiMap.h"

namespace tv
{
/**
    A control change, note-on or program change as it arrived, kept as data so each view says it in the player's
    language: the kind, the controller, note or program number, the controller's value (0 for the others) and
    the channel, 1 to 16.
*/
struct ReceivedMidi
{
    services::MidiKind kind = services::controlChangeKind;
    int number = 0;
    int value = 0;
    int channel = 1;

    bool operator== (const ReceivedMidi&) const = default;
};
} // namespace tv
