// The audio thread's road through the processor, one call per device buffer.
#include "app/BrevoxProcessor.h"

#include <chrono>

void BrevoxProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto started = std::chrono::steady_clock::now();
    const int n = buffer.getNumSamples();
    const auto samplesBefore = clock.advance (n);

    midiControl.captureMidi (midi, samplesBefore);

    // The clock and the MIDI come before this check, so a mono buffer still advances the clock by
    // its samples and hands over its events, though its audio is left as it came.
    if (buffer.getNumChannels() < 2 || n == 0)
        return;

    const rig::ProcessInfo info { clock.rate(), tempo.readTempo (getPlayHead(), wrapperType == wrapperType_Standalone) };
    road.process (buffer, getTotalNumInputChannels() == 1, info, started);
}
