#include "app/midi/MidiQueue.h"

#include <algorithm>

namespace tv
{
void MidiQueue::captureMidi (juce::MidiBuffer& midi, std::int64_t samplesBefore, double sampleRate) noexcept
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
} // namespace tv
