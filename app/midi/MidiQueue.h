#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <utility>

namespace tv
{
/** One incoming MIDI message handed from the audio thread to the message thread. */
struct QueuedMidi
{
    std::uint8_t bytes[4] {};
    int size = 0;
    double time = 0.0; // seconds since the processor was created, counted in processed samples
};

/**
    The incoming MIDI on its way from the audio thread, which writes, to the message thread, which reads: a
    single-producer single-consumer ring that neither side waits on.
*/
class MidiQueue
{
public:
    static constexpr int midiQueueSize = 512;

    /** Audio thread: queues the buffer's short messages (not clock or active sensing) with their times in seconds
        on the sample clock, `samplesBefore` being the samples counted before the buffer, then empties the buffer.
        A full queue drops the rest of the buffer: a partial burst out of order would mislead. Allocates nothing. */
    void captureMidi (juce::MidiBuffer& midi, std::int64_t samplesBefore, double sampleRate) noexcept;

    /** Message thread: calls `handle` (message, time in seconds) for every queued message in arrival order, then
        frees all of their entries at once. */
    template <typename Handle>
    void takeQueuedMidi (Handle&& handle);

private:
    juce::AbstractFifo midiFifo { midiQueueSize };
    std::array<QueuedMidi, midiQueueSize> midiQueue {};
};

template <typename Handle>
void MidiQueue::takeQueuedMidi (Handle&& handle)
{
    const int ready = midiFifo.getNumReady();
    if (ready == 0)
        return;
    int start1, size1, start2, size2;
    midiFifo.prepareToRead (ready, start1, size1, start2, size2);
    for (const auto& [start, size] : { std::pair { start1, size1 }, std::pair { start2, size2 } })
        for (int i = start; i < start + size; ++i)
        {
            const auto& entry = midiQueue[(size_t) i];
            handle (juce::MidiMessage (entry.bytes, entry.size, entry.time), entry.time);
        }
    midiFifo.finishedRead (size1 + size2);
}
} // namespace tv
