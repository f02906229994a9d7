// The audio thread's road through the processor, one call per device buffer.
#include "app/BrevoxProcessor.h"

#include <chrono>

void BrevoxProcessor::captureMidi (juce::MidiBuffer& midi, std::int64_t samplesBefore) noexcept
{
    for (const auto metadata : midi)
    {
        const int size = metadata.numBytes;
        const auto* data = metadata.data;
        if (size < 1 || size > 3 || data[0] == 0xF8 || data[0] == 0xFE)
            continue;
        if (midiFifo.getFreeSpace() < 1)
            break; // the rest of this buffer is lost with it: a partial burst out of order would mislead
        int start1, size1, start2, size2;
        midiFifo.prepareToWrite (1, start1, size1, start2, size2);
        auto& entry = midiQueue[(size_t) start1];
        std::copy (data, data + size, entry.bytes);
        entry.size = size;
        entry.time = (double) (metadata.samplePosition + samplesBefore) / sampleRate;
        midiFifo.finishedWrite (1);
    }
    midi.clear();
}

rig::ProcessInfo BrevoxProcessor::readTempo() noexcept
{
    double bpm = manualBpm.load (std::memory_order_relaxed);
    std::optional<juce::AudioPlayHead::PositionInfo> position;
    if (auto* playHead = getPlayHead())
        if (auto reported = playHead->getPosition())
            position = *reported;

    if (position.has_value())
    {
        const auto hostBpm = position->getBpm();
        const bool available = hostBpm.hasValue() && wrapperType != wrapperType_Standalone;
        const auto ppq = position->getPpqPosition();
        const double ppqValue = ppq.hasValue() ? *ppq : -1.0;
        hostTempoAvailable.store (available, std::memory_order_relaxed);
        hostPpq.store (ppqValue, std::memory_order_relaxed);
        hostPlaying.store (ppqValue >= 0.0 && position->getIsPlaying(), std::memory_order_relaxed);
        if (available && useHostTempo.load (std::memory_order_relaxed))
            bpm = *hostBpm;
    }
    else
    {
        hostTempoAvailable.store (false, std::memory_order_relaxed);
        hostPlaying.store (false, std::memory_order_relaxed);
        hostPpq.store (-1.0, std::memory_order_relaxed);
    }
    currentBpm.store (bpm, std::memory_order_relaxed);
    return { sampleRate, bpm };
}

void BrevoxProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto started = std::chrono::steady_clock::now();
    const int n = buffer.getNumSamples();
    const auto samplesBefore = samplesProcessed.fetch_add (n);

    captureMidi (midi, samplesBefore);

    if (buffer.getNumChannels() < 2 || n == 0)
        return;

    road.process (buffer, getTotalNumInputChannels() == 1, readTempo(), started);
}
