// The processor's 5 ms timer on the message thread: the MIDI queue and the meters.
#include "app/BrevoxProcessor.h"

void BrevoxProcessor::timerCallback()
{
    drainMidi();
    meters.tick();
}

void BrevoxProcessor::drainMidi()
{
    takeQueuedMidi ([this] (const juce::MidiMessage& message, double time) { handleMidi (message, time); });
}
