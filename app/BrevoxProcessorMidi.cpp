#include "app/BrevoxProcessor.h"

// The MIDI map's dispatch arrives with the MIDI work; until then incoming messages are taken and dropped.
void BrevoxProcessor::handleMidi (const juce::MidiMessage&, double) {}
